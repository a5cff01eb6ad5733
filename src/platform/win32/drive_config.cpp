#include "win32/drive_config.h"

#include <string>
#include <string_view>
#include <windows.h>

#include "common/core/failure.h"
#include "common/drives.h"
#include "host.h"
#include "platform/diag.h"
#include "platform/output.h"
#include "win32/utf.h"

namespace platform::win32 {
namespace {

bool is_drive_setting(std::wstring_view name)
{
    constexpr std::wstring_view prefix = L"ZUNT_DRIVE_";
    if (name.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        wchar_t c = name[i];
        if ((c >= L'a' && c <= L'z' ? c - L'a' + L'A' : c) != prefix[i])
            return false;
    }
    return true;
}

// The name of the first drive setting in the environment, or empty.
std::wstring first_drive_setting()
{
    wchar_t* block = ::GetEnvironmentStringsW();
    if (block == nullptr)
        return {};
    std::wstring found;
    // NAME=value entries one after another, each with its terminator; the
    // block ends with an empty one. Entries for the drives' directories
    // begin with "=".
    for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
        std::wstring_view text(entry);
        std::wstring_view name = text.substr(0, text.find(L'=', 1));
        if (is_drive_setting(name)) {
            found = name;
            break;
        }
    }
    ::FreeEnvironmentStringsW(block);
    return found;
}

}  // namespace

void refuse_drive_settings()
{
    static bool checked = false;
    if (checked)
        return;
    checked = true;
    std::wstring name = first_drive_setting();
    if (name.empty())
        return;
    note_unusable();
    warnx("%s: drive settings do not apply on Windows, whose drives are its own",
          to_utf8(name).c_str());
    platform::exit(2);
}

}  // namespace platform::win32

namespace platform::host {

// The start of the Win32 platform: those settings are refused and the
// drives found, so that a setting or a working directory on no drive
// letter ends the program (status 2) before anything is written.
void start()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    win32::refuse_drive_settings();
    open_drives();
}

}  // namespace platform::host
