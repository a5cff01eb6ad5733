// Win32 error codes in the words every service reports them in.
#include "win32/errors.h"

#include <string>

#include "host_core.h"
#include "win32/utf.h"

namespace platform {

// A reparse point: a link, a junction or another volume mounted there.
const char* const host::drive_edge_reason = "reparse point";

namespace win32 {
namespace {

// The system's own words for a code not named below, without the full
// stop and line break that end them, in lower case.
const char* system_words(DWORD err)
{
    static std::string words;
    wchar_t* text = nullptr;
    DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                   FORMAT_MESSAGE_IGNORE_INSERTS,
                               nullptr, err, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                               reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (n == 0 || text == nullptr) {
        words = "error " + std::to_string(err);
    } else {
        words = to_utf8(std::wstring_view(text, n));
        ::LocalFree(text);
        while (!words.empty() && (words.back() == '\n' || words.back() == '\r' ||
                                  words.back() == '.' || words.back() == ' '))
            words.pop_back();
        // In lower case, as every reason is, but an initialism.
        if (words.size() > 1 && words[0] >= 'A' && words[0] <= 'Z' &&
            !(words[1] >= 'A' && words[1] <= 'Z'))
            words[0] = static_cast<char>(words[0] - 'A' + 'a');
    }
    return words.c_str();
}

}  // namespace

const char* describe_win32(DWORD err)
{
    switch (err) {
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_NETWORK_ACCESS_DENIED: return "permission denied";
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DELETE_PENDING: return "no longer there";
    case ERROR_DIRECTORY: return "not a directory";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_BUSY: return "in use";
    case ERROR_WRITE_PROTECT: return "read-only filesystem";
    case ERROR_FILENAME_EXCED_RANGE: return "path too long";
    case ERROR_INVALID_NAME: return "invalid name";
    case ERROR_NOT_READY: return "drive not ready";
    case ERROR_TOO_MANY_OPEN_FILES: return "too many open files";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return "not enough memory";
    case ERROR_CRC:
    case ERROR_IO_DEVICE: return "input/output error";
    case ERROR_INSUFFICIENT_BUFFER: return "does not fit";
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA: return "broken pipe";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return "no space left on device";
    case ERROR_NO_MORE_FILES: return "no more entries";
    default: return system_words(err);
    }
}

int fail_win32(DWORD err)
{
    return fail(describe_win32(err));
}

}  // namespace win32
}  // namespace platform
