// One directory's entries, read once and shared by every search made in
// it while it is current.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace platform::posix {

struct ListedEntry {
    std::string name;
    unsigned char type;  // DT_* as the directory read gave it
    bool removed = false;
};

struct Listing {
    std::vector<ListedEntry> entries;  // sorted by the bytes of the names

    // The entry named `name`, or nullptr.
    ListedEntry* find(std::string_view name);
};

// Reads every entry of the directory open as `fd` but "." and "..",
// sorted. `fd` must be a handle that nothing has read from yet. Returns false, with the reason recorded and in errno, when the
// read fails; `out` then holds what was read before the failure.
bool read_listing(int fd, Listing& out);

}  // namespace platform::posix
