// What the Win32 host holds for the hosted policy (see host.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <windows.h>

#include "win32/unique_handle.h"

namespace platform::host {

// A directory of a drive, held open without delete sharing while it is
// current or above the current one (see win32/directory.h).
struct Directory {
    std::wstring path;        // "\\?\C:\" or "\\?\C:\WORK\SUB"
    std::wstring final_path;  // what the system says the handle is; empty when it cannot tell
    win32::UniqueHandle handle;
};

// What the directory listing tells of an entry.
struct EntryFacts {
    DWORD attributes;         // FILE_ATTRIBUTE_* as listed
    DWORD reparse_tag;        // when attributes has FILE_ATTRIBUTE_REPARSE_POINT
    std::uint64_t size;
    FILETIME written;
};

// Every level stays open: that is what keeps the path of each one naming
// the directory that was checked.
inline constexpr std::size_t open_levels_max = SIZE_MAX;

// The listing gives "." and ".." in a subdirectory, as it lists them.
inline constexpr bool lists_dots = true;

}  // namespace platform::host
