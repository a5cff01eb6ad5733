// One directory's entries, read once and shared by every search made in
// it while it is current.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#include <windows.h>

namespace platform::win32 {

struct ListedEntry {
    std::string name;         // the long name, in UTF-8
    DWORD attributes = 0;     // FILE_ATTRIBUTE_* as listed
    DWORD reparse_tag = 0;    // when attributes has FILE_ATTRIBUTE_REPARSE_POINT
    std::uint64_t size = 0;
    FILETIME written = {};
    bool removed = false;
};

struct Listing {
    std::vector<ListedEntry> entries;  // sorted by the bytes of the names

    // The entry named `name`, or nullptr.
    ListedEntry* find(std::string_view name);
};

// Reads every entry of the directory at `dir_path` (a "\\?\" path),
// sorted. Only long names are kept: 8.3 aliases are never looked at.
// Returns false, with the reason recorded, when the read fails; `out`
// then holds what was read before the failure. A directory that has
// gone meanwhile reads as empty.
bool read_listing(const std::wstring& dir_path, Listing& out);

}  // namespace platform::win32
