// One directory's entries, read once and shared by every search made in
// it while it is current.
//
// The names live one after another in one buffer, each with its
// terminator; the entries are small records pointing into it, sorted by
// the bytes of the names, so a directory of any width costs two
// allocations and sorting moves no strings.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/wildcard.h"
#include "host_types.h"

namespace platform {

// Compares as the first eight bytes of the name compare (zeros past its
// end), so most comparisons in a sort need not look at the names.
inline std::uint64_t prefix_of(std::string_view name)
{
    unsigned char bytes[8] = {};
    std::memcpy(bytes, name.data(), name.size() < 8 ? name.size() : 8);
    std::uint64_t prefix = 0;
    for (unsigned char b : bytes)
        prefix = prefix << 8 | b;
    return prefix;
}

struct ListedEntry {
    std::uint32_t offset;    // of the name in Listing::names
    std::uint32_t length;
    std::uint64_t ext_key;   // extension_key() of the name
    std::uint64_t prefix;    // the name's first eight bytes, as a big-endian number
    host::EntryFacts facts;  // what the host's listing told
    bool removed = false;
    signed char attrib = unknown_attrib;  // host::attributes(), once asked

    static constexpr signed char unknown_attrib = -2;
};

struct Listing {
    std::string names;
    std::vector<ListedEntry> entries;

    std::string_view name(const ListedEntry& e) const { return {names.data() + e.offset, e.length}; }
    const char* c_name(const ListedEntry& e) const { return names.data() + e.offset; }

    // Room for about `count` entries whose names take `bytes`.
    void reserve(std::size_t count, std::size_t bytes);

    // Adds an entry; the host's listing calls it for every name it reads.
    // `name` holds `length` bytes and then its terminator.
    void add(const char* name, std::size_t length, const host::EntryFacts& facts)
    {
        std::string_view view(name, length);
        ListedEntry e;
        e.offset = static_cast<std::uint32_t>(names.size());
        e.length = static_cast<std::uint32_t>(length);
        e.ext_key = extension_key(view);
        e.prefix = prefix_of(view);
        e.facts = facts;
        names.append(name, length + 1);  // with its terminator
        entries.push_back(e);
    }

    // Puts the entries in the order of the bytes of their names.
    void sort();

    // The entry named `name`, or nullptr (once sorted).
    ListedEntry* find(std::string_view name);
};

// The listing the searches of the current directory share, read when
// the first of them asks; nullptr when there is no current directory.
std::shared_ptr<Listing> listing_for_search();

// Reads the current directory through `dir` (its handle, or another on
// it that nothing has read yet) into a listing that becomes the current
// one; a directory that cannot be read, or only in part, is reported
// (what was read is kept). One that cannot be
// listed for want of memory is passed over: its listing is empty.
std::shared_ptr<Listing> read_current_listing(const host::Directory& dir);

// Reports that the current directory cannot be listed for want of
// memory, and makes its listing an empty one, which takes none; returns
// that listing.
std::shared_ptr<Listing> pass_over_for_want_of_memory();

}  // namespace platform
