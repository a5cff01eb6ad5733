#include "win32/calls.h"

namespace platform::win32 {

const Calls real_calls = {
    [](const wchar_t* path, DWORD access, DWORD share, DWORD flags) {
        return ::CreateFileW(path, access, share, nullptr, OPEN_EXISTING, flags, nullptr);
    },
    // Lists everything, in one go per call where the system can: the
    // system's own pattern matching is never used to choose entries.
    [](const wchar_t* pattern, WIN32_FIND_DATAW* data) {
        return ::FindFirstFileExW(pattern, FindExInfoBasic, data, FindExSearchNameMatch, nullptr,
                                  FIND_FIRST_EX_LARGE_FETCH);
    },
    [](HANDLE find, WIN32_FIND_DATAW* data) { return ::FindNextFileW(find, data); },
    [](HANDLE h, FILE_INFO_BY_HANDLE_CLASS what, void* out, DWORD size) {
        return ::GetFileInformationByHandleEx(h, what, out, size);
    },
    [](HANDLE h, FILE_INFO_BY_HANDLE_CLASS what, void* in, DWORD size) {
        return ::SetFileInformationByHandle(h, what, in, size);
    },
};

Calls sys = real_calls;

}  // namespace platform::win32
