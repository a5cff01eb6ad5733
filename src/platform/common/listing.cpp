#include "common/listing.h"

#include <algorithm>

namespace platform {

void Listing::reserve(std::size_t count, std::size_t bytes)
{
    entries.reserve(count);
    names.reserve(bytes);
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
