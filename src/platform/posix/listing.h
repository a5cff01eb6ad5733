// One directory's entries, read once and shared by every search made in
// it while it is current.
//
// The names live one after another in one buffer, each with its
// terminator; the entries are small records pointing into it, sorted by
// the bytes of the names, so a directory of any width costs two
// allocations and sorting moves no strings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace platform::posix {

struct ListedEntry {
    std::uint32_t offset;    // of the name in Listing::names
    std::uint32_t length;
    std::uint64_t ext_key;   // extension_key() of the name
    std::uint64_t prefix;    // the name's first eight bytes, as a big-endian number
    unsigned char type;      // DT_* as the directory read gave it
    bool removed = false;
    signed char attrib = unknown_attrib;  // as the listing tells, once asked

    static constexpr signed char unknown_attrib = -2;
};

struct Listing {
    std::string names;
    std::vector<ListedEntry> entries;

    std::string_view name(const ListedEntry& e) const { return {names.data() + e.offset, e.length}; }
    const char* c_name(const ListedEntry& e) const { return names.data() + e.offset; }

    // The entry named `name`, or nullptr.
    ListedEntry* find(std::string_view name);
};

// Reads every entry of the directory open as `fd` but "." and "..",
// sorted. `fd` must be a handle that nothing has read from yet. Returns
// false, with the reason recorded and in errno, when the read fails;
// `out` then holds what was read before the failure.
bool read_listing(int fd, Listing& out);

}  // namespace platform::posix
