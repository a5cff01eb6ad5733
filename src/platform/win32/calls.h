// The file-system calls the Win32 layer makes, reached through one table
// so that tests can make a chosen call fail or answer otherwise.
#pragma once

#include <windows.h>

namespace platform::win32 {

struct Calls {
    HANDLE (*create_file)(const wchar_t* path, DWORD access, DWORD share, DWORD flags);
    HANDLE (*find_first)(const wchar_t* pattern, WIN32_FIND_DATAW* data);
    BOOL (*find_next)(HANDLE find, WIN32_FIND_DATAW* data);
    BOOL (*get_info)(HANDLE h, FILE_INFO_BY_HANDLE_CLASS what, void* out, DWORD size);
    BOOL (*set_info)(HANDLE h, FILE_INFO_BY_HANDLE_CLASS what, void* in, DWORD size);
};

// FileNormalizedNameInfo, which MinGW's headers number wrongly.
inline constexpr auto file_normalized_name_info = static_cast<FILE_INFO_BY_HANDLE_CLASS>(24);

// The table in use; starts out as the real calls.
extern Calls sys;

// The real calls, for a test to restore.
extern const Calls real_calls;

}  // namespace platform::win32
