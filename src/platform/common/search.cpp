// Directory searches. The first search in a directory reads it once into
// a listing that the following searches there share (listing.h); a
// search keeps the positions of the entries its pattern and mask admit,
// chosen by the platform's own matcher on the long names, and hands them
// out one by one, passing over those removed meanwhile. The record only
// names its slot (search_slots.h), so a search holds no handle of the
// host's while nested searches run.
//
// Attributes come from the listing wherever the host can tell them from
// it; what else an entry found holds is the host's to fill in
// (host::describe).
#include "platform/search.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "common/drives.h"
#include "common/core/failure.h"
#include "common/core/screen.h"
#include "common/listing.h"
#include "common/search_mask.h"
#include "common/search_slots.h"
#include "common/search_state.h"
#include "common/wildcard.h"
#include "host.h"
#include "platform/diag.h"

namespace platform {
namespace {

struct Search {
    std::shared_ptr<Listing> listing;
    std::vector<std::uint32_t> hits;  // positions in the listing
    std::size_t next = 0;
    int mask = 0;
    bool dots = false;                // "." and ".." still to come
    bool backslashes = false;         // a directory among the hits has one in its name
    std::string dir_text;             // the directory's text, when one has
};

bool holds_backslash(const Listing& listing, const ListedEntry& e)
{
    return listing.name(e).find('\\') != std::string_view::npos;
}

SearchSlots<Search> slots("Zsrc");

// The attribute bits of `e`, asked of the host once per listing.
int attributes_of(const host::Directory* dir, const Listing& listing, ListedEntry& e)
{
    if (e.attrib == ListedEntry::unknown_attrib)
        e.attrib = static_cast<signed char>(host::attributes(dir, listing, e));
    return e.attrib;
}

void warn_unrepresentable(const std::string& dir, std::string_view name)
{
    warnx("%s%s%.*s: a name with a backslash cannot be entered, passed over", dir.c_str(),
          dir.size() == 3 ? "" : "\\", static_cast<int>(name.size()), name.data());
    note_trouble();
}

bool fill_from(Search& s, const host::Directory* dir, ffblk* blk)
{
    if (s.dots) {
        // "." then "..", the entries that stand for the directory and its
        // parent, as directory searches in a subdirectory begin.
        const char* name = s.next == 0 ? "." : "..";
        fill_entry(blk, attr_directory | attr_hidden, 0, 0, 0, name, std::strlen(name));
        if (++s.next == 2) {
            s.dots = false;
            s.next = 0;
        }
        return true;
    }
    Listing& listing = *s.listing;
    while (s.next < s.hits.size()) {
        ListedEntry& e = listing.entries[s.hits[s.next++]];
        if (e.removed)
            continue;
        // Reported where the search reaches it, in its place among the
        // rest of the sweep.
        if (s.backslashes && (e.attrib & attr_directory) && holds_backslash(listing, e)) {
            warn_unrepresentable(s.dir_text, listing.name(e));
            continue;
        }
        host::Found found{attributes_of(dir, listing, e)};
        if (!host::describe(dir, listing, e, s.mask, found))
            continue;
        fill_entry(blk, found.attrib, found.time, found.date, found.size, listing.c_name(e), e.length);
        return true;
    }
    return false;
}

// The slot keeps its buffer for the next search, unless it grew large.
void release(Search& s)
{
    s.listing.reset();
    s.hits.clear();
    if (s.hits.capacity() > 4096)
        s.hits.shrink_to_fit();
    slots.release(s);
}

// Opens the search `s` of `listing` and puts its first hit in `blk`.
int first_hit(Search& s, std::shared_ptr<Listing> of, const host::Directory* dir,
              const char* pattern, ffblk* blk, int attrib)
{
    s.listing = std::move(of);
    s.next = 0;
    s.hits.clear();
    s.mask = attrib;
    s.backslashes = false;
    const Wildcard& wildcard = known_wildcard(pattern);
    constexpr int dot_bits = attr_directory | attr_hidden;
    s.dots = !host::lists_dots && !current_dir_is_root() && (attrib & dot_bits) == dot_bits &&
             wildcard.matches(".") && wildcard.matches("..");
    std::uint64_t key = wildcard.key();
    Listing& listing = *s.listing;
    for (std::size_t i = 0; i < listing.entries.size(); ++i) {
        ListedEntry& e = listing.entries[i];
        if (e.removed || (key != 0 ? e.ext_key != key : !wildcard.matches(listing.name(e))))
            continue;
        int bits = attributes_of(dir, listing, e);
        if (bits < 0 || !mask_admits(bits, attrib))
            continue;
        if ((bits & attr_directory) && holds_backslash(listing, e) && !s.backslashes) {
            s.backslashes = true;
            s.dir_text = current_dir_text();
        }
        if (e.length >= static_cast<std::uint32_t>(name_size))
            continue;
        s.hits.push_back(static_cast<std::uint32_t>(i));
    }
    slots.open(s);

    if (!fill_from(s, dir, blk)) {
        release(s);
        return fail("no more entries");
    }
    slots.name_in(s, blk);
    return 0;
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

int findfirst(const char* pattern, ffblk* blk, int attrib)
{
    screen::safe_point();
    host::Directory* dir = current_dir();
    if (dir == nullptr)
        return -1;
    if (!host::is_open(*dir))
        return fail("no longer there");
    std::shared_ptr<Listing> listing = listing_for_search();
    Search* taken = nullptr;
    try {
        taken = &slots.take();
        return first_hit(*taken, std::move(listing), dir, pattern, blk, attrib);
    } catch (const std::bad_alloc&) {
        // The hits of a directory too wide for the memory left: it is
        // passed over, once, for this search and the rest made there.
        if (taken != nullptr) {
            taken->hits = {};
            release(*taken);
        }
        pass_over_for_want_of_memory();
        return -1;
    }
}

int findnext(ffblk* blk)
{
    screen::safe_point();
    Search* s = slots.named_by(blk);
    if (s == nullptr)
        return fail("no more entries");
    // Entries are looked at in their own directory; while it is not
    // current, they are handed out as listed.
    const host::Directory* dir = current_dir_of(s->listing);
    if (dir != nullptr && !host::is_open(*dir))
        dir = nullptr;
    if (!fill_from(*s, dir, blk)) {
        release(*s);
        return fail("no more entries");
    }
    return 0;
}

}  // namespace platform
