// Directory searches. The first search in a directory lists it once
// (see listing.h) into a listing that the following searches there
// share; a search keeps the positions of the entries its pattern and
// mask admit, chosen by the platform's own matcher on the long names, and
// hands them out one by one, passing over those the sweep has removed
// meanwhile. The system never sees a pattern: it would also match the
// 8.3 aliases, so that "*.tmp" would find "page.tmpl" (alias PAGE~1.TMP).
//
// The record only names its slot (common/search_slots.h).
#include "platform/search.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "common/search_slots.h"
#include "common/wildcard.h"
#include "platform/diag.h"
#include "win32/attributes.h"
#include "win32/directory.h"
#include "win32/drives.h"
#include "win32/errors.h"
#include "win32/listing.h"
#include "win32/search_state.h"

namespace platform {
namespace win32 {
namespace {

struct Search {
    std::shared_ptr<Listing> listing;
    std::vector<std::uint32_t> hits;  // positions in the listing
    std::size_t next = 0;
};

SearchSlots<Search> slots("Zwsr");

std::shared_ptr<Listing> listing_of_current(const OpenDir& dir)
{
    std::shared_ptr<Listing>& cached = current_listing();
    if (cached)
        return cached;
    auto listing = std::make_shared<Listing>();
    if (!read_listing(dir.path, *listing)) {
        warn("%s: cannot be read", current_dir_text().c_str());
        note_trouble();
    }
    cached = listing;
    return cached;
}

bool fill_from(Search& s, ffblk* blk)
{
    while (s.next < s.hits.size()) {
        const ListedEntry& e = s.listing->entries[s.hits[s.next++]];
        if (e.removed)
            continue;
        unsigned short date = 0, time = 0;
        dos_date_time(e.written, date, time);
        // DOS sizes are 32 bits, and so is a long here.
        long size = e.size > LONG_MAX ? LONG_MAX : static_cast<long>(e.size);
        fill_entry(blk, attributes_of(e.attributes, e.reparse_tag), time, date, size,
                   e.name.c_str(), e.name.size());
        return true;
    }
    return false;
}

void release(Search& s)
{
    s.listing.reset();
    s.hits = {};
    slots.release(s);
}

}  // namespace

std::size_t live_searches()
{
    return slots.in_use();
}

void note_removed(std::string_view name)
{
    std::shared_ptr<Listing>& cached = current_listing();
    if (cached)
        if (ListedEntry* e = cached->find(name))
            e->removed = true;
}

}  // namespace win32

using namespace win32;

int findfirst(const char* pattern, ffblk* blk, int attrib)
{
    const OpenDir* dir = current_dir();
    if (dir == nullptr)
        return -1;
    std::shared_ptr<Listing> listing = listing_of_current(*dir);

    Search& s = slots.take();
    s.listing = listing;
    s.next = 0;
    const Wildcard& wildcard = known_wildcard(pattern);
    for (std::size_t i = 0; i < s.listing->entries.size(); ++i) {
        const ListedEntry& e = s.listing->entries[i];
        if (e.removed || !wildcard.matches(e.name))
            continue;
        int bits = attributes_of(e.attributes, e.reparse_tag);
        if (bits < 0 || !mask_admits(bits, attrib))
            continue;
        if (e.name.size() >= static_cast<std::size_t>(name_size))
            continue;
        s.hits.push_back(static_cast<std::uint32_t>(i));
    }
    slots.open(s);

    if (!fill_from(s, blk)) {
        release(s);
        return fail_win32(ERROR_NO_MORE_FILES);
    }
    slots.name_in(s, blk);
    return 0;
}

int findnext(ffblk* blk)
{
    Search* s = slots.named_by(blk);
    if (s == nullptr)
        return fail_win32(ERROR_NO_MORE_FILES);
    if (!fill_from(*s, blk)) {
        release(*s);
        return fail_win32(ERROR_NO_MORE_FILES);
    }
    return 0;
}

}  // namespace platform
