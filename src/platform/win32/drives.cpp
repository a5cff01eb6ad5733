// The drives of a Win32 host are the system's own letters. Each drive's
// current directory starts where Windows keeps it: the process's working
// directory for the current drive; for the others, what GetFullPathName
// makes of "D:", which cmd.exe keeps in its "=D:" variables. From then
// on the drive table keeps each drive's current directory itself; the
// process's working directory is never changed, so the user is always
// left where they started.
#include <string>

#include "host.h"
#include "platform/diag.h"
#include "platform/output.h"
#include "win32/directory.h"
#include "win32/drive_config.h"
#include "win32/errors.h"
#include "win32/utf.h"

namespace platform {
namespace win32 {
namespace {

int letter_of(wchar_t c)
{
    if (c >= L'a' && c <= L'z')
        return c - L'a';
    if (c >= L'A' && c <= L'Z')
        return c - L'A';
    return -1;
}

DirNames split_names(std::wstring_view below)
{
    DirNames names;
    std::size_t start = 0;
    while (start < below.size()) {
        std::size_t end = below.find(L'\\', start);
        if (end == std::wstring_view::npos)
            end = below.size();
        if (end > start)
            names.push_back(to_utf8(below.substr(start, end - start)));
        start = end + 1;
    }
    return names;
}

std::wstring full_path_of(const wchar_t* spec)
{
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = ::GetFullPathNameW(spec, static_cast<DWORD>(buf.size()), buf.data(), nullptr);
        if (n == 0)
            return {};
        if (n < buf.size()) {
            buf.resize(n);
            return buf;
        }
        buf.resize(n);
    }
}

// The working directory with long names (a user may have typed short
// ones), without a "\\?\" prefix.
std::wstring working_directory()
{
    std::wstring here = full_path_of(L".");
    std::wstring buf(here.size() + 1, L'\0');
    DWORD n = ::GetLongPathNameW(here.c_str(), buf.data(), static_cast<DWORD>(buf.size()));
    if (n > buf.size()) {
        buf.resize(n);
        n = ::GetLongPathNameW(here.c_str(), buf.data(), n);
    }
    if (n > 0 && n < buf.size()) {
        buf.resize(n);
        here = std::move(buf);
    }
    if (here.rfind(L"\\\\?\\", 0) == 0)
        here.erase(0, 4);
    return here;
}

int drive_letter_of(std::wstring_view path)
{
    return path.size() >= 3 && path[1] == L':' && path[2] == L'\\' ? letter_of(path[0]) : -1;
}

}  // namespace
}  // namespace platform::win32

using namespace win32;

namespace host {

int find_drives(std::vector<StartDrive>& drives)
{
    refuse_drive_settings();
    std::wstring here = working_directory();
    int letter = drive_letter_of(here);
    if (letter < 0) {
        warnx("%s: the working directory is on no drive letter", to_utf8(here).c_str());
        platform::exit(2);
    }
    StartDrive d{letter, {}, split_names(std::wstring_view(here).substr(3))};
    if (!open_root(letter, d.root)) {
        warn("%c:\\", 'A' + letter);
        platform::exit(2);
    }
    drives.push_back(std::move(d));
    return letter;
}

bool drive_exists(int letter)
{
    return (::GetLogicalDrives() >> letter) & 1;
}

int drive_letters()
{
    DWORD mask = ::GetLogicalDrives();
    int count = 0;
    for (int letter = 0; letter < 26; ++letter)
        if (((mask >> letter) & 1) != 0)
            count = letter + 1;
    return count;
}

bool open_drive(int letter, Directory& root, DirNames& below)
{
    if (!open_root(letter, root))
        return false;
    const wchar_t spec[] = {static_cast<wchar_t>(L'A' + letter), L':', L'\0'};
    std::wstring full = full_path_of(spec);
    if (drive_letter_of(full) == letter)
        below = split_names(std::wstring_view(full).substr(3));
    return true;
}

void forget_drives()
{
}

}  // namespace host
}  // namespace platform
