#include "common/listing.h"

#include <algorithm>
#include <cstring>

#include "common/wildcard.h"

namespace platform {
namespace {

// Compares as the first eight bytes of the name compare (zeros past its
// end), so most comparisons in a sort need not look at the names.
std::uint64_t prefix_of(std::string_view name)
{
    unsigned char bytes[8] = {};
    std::memcpy(bytes, name.data(), name.size() < 8 ? name.size() : 8);
    std::uint64_t prefix = 0;
    for (unsigned char b : bytes)
        prefix = prefix << 8 | b;
    return prefix;
}

}  // namespace

void Listing::reserve(std::size_t count, std::size_t bytes)
{
    entries.reserve(count);
    names.reserve(bytes);
}

void Listing::add(const char* name, std::size_t length, const host::EntryFacts& facts)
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

void Listing::sort()
{
    // Names are never equal and hold no zero byte, so equal prefixes
    // mean names longer than eight bytes: only those are compared whole.
    std::sort(entries.begin(), entries.end(), [this](const ListedEntry& a, const ListedEntry& b) {
        return a.prefix != b.prefix ? a.prefix < b.prefix : name(a) < name(b);
    });
}

ListedEntry* Listing::find(std::string_view wanted)
{
    auto it = std::lower_bound(entries.begin(), entries.end(), wanted,
                               [this](const ListedEntry& e, std::string_view n) { return name(e) < n; });
    return it != entries.end() && name(*it) == wanted ? &*it : nullptr;
}

}  // namespace platform
