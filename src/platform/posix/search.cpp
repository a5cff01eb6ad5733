// Directory searches. The first search in a directory reads it once into
// a listing that the following searches there share; a search keeps the
// positions of the entries its pattern and mask admit and hands them out
// one by one, passing over those the sweep has removed meanwhile. The
// record only names its slot (common/search_slots.h), so a search holds
// no descriptor while nested searches run.
//
// Attributes come from the listing itself wherever it can tell: the
// directory bit from the entry's type, hidden from its name. Files that a
// search without the directory bit returns are looked at once more (for
// read-only, size and time); in a search that admits directories, files
// carry no read-only bit, size or time, since that would cost a stat for
// every file of the drive.
#include "platform/search.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <vector>

#include "common/search_slots.h"
#include "common/wildcard.h"
#include "platform/diag.h"
#include "posix/attributes.h"
#include "posix/breaks.h"
#include "posix/drives.h"
#include "posix/errors.h"
#include "posix/listing.h"
#include "posix/search_state.h"
#include "posix/syscalls.h"
#include "posix/unique_fd.h"

namespace platform {
namespace posix {
namespace {

struct Search {
    std::shared_ptr<Listing> listing;
    std::vector<std::uint32_t> hits;  // positions in the listing
    std::size_t next = 0;
    int dirfd = -1;                   // valid only while its directory is current
    bool look_closer = false;         // stat files before returning them
    bool dots = false;                // "." and ".." still to come
};

SearchSlots<Search> slots("Zsrc");

// The attribute bits the listing alone tells, or -1 for entries that are
// no files in the DOS sense. DT_UNKNOWN needs a look at the entry.
int listed_attributes(int dirfd, const Listing& listing, ListedEntry& e)
{
    if (e.attrib != ListedEntry::unknown_attrib)
        return e.attrib;  // the seven searches of a directory ask alike
    if (e.type == DT_UNKNOWN) {
        struct stat st;
        if (sys.fstatat(dirfd, listing.c_name(e), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return -1;
        e.type = S_ISDIR(st.st_mode)   ? DT_DIR
                 : S_ISREG(st.st_mode) ? DT_REG
                 : S_ISLNK(st.st_mode) ? DT_LNK
                                       : DT_FIFO;
    }
    mode_t mode = e.type == DT_DIR ? S_IFDIR : e.type == DT_REG ? S_IFREG
                : e.type == DT_LNK ? S_IFLNK : S_IFIFO;
    e.attrib = static_cast<signed char>(attributes_of(listing.name(e), mode | 0200));
    return e.attrib;
}

bool reuse_listings = true;

std::shared_ptr<Listing> listing_of_current(int dirfd)
{
    std::shared_ptr<Listing>& cached = current_listing();
    if (cached && reuse_listings)
        return cached;
    auto listing = std::make_shared<Listing>();
    UniqueFd fresh;
    if (!reuse_listings)
        fresh.reset(sys.openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A directory removed by someone else since it was entered simply
    // has nothing left to find.
    if (!read_listing(reuse_listings ? dirfd : fresh.get(), *listing) && errno != ENOENT) {
        warn("%s: cannot be read", current_dir_text().c_str());
        note_trouble();
    }
    cached = listing;
    return cached;
}

void warn_unrepresentable(const std::string& dir, const std::string& name)
{
    warnx("%s%s%s: a name with a backslash cannot be entered, passed over", dir.c_str(),
          dir.size() == 3 ? "" : "\\", name.c_str());
    note_trouble();
}

bool fill_from(Search& s, ffblk* blk)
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
    const Listing& listing = *s.listing;
    while (s.next < s.hits.size()) {
        ListedEntry& e = s.listing->entries[s.hits[s.next++]];
        if (e.removed)
            continue;
        int attrib = listed_attributes(s.dirfd, listing, e);
        unsigned short date = 0, time = 0;
        long size = 0;
        if (s.look_closer && e.type != DT_DIR && s.dirfd >= 0) {
            // An entry that cannot be looked at (a directory that may be
            // listed but not searched) is still returned, as listed; only
            // one that is gone is not.
            struct stat st;
            if (sys.fstatat(s.dirfd, listing.c_name(e), &st, AT_SYMLINK_NOFOLLOW) == 0) {
                attrib = attributes_of(listing.name(e), st.st_mode);
                if (attrib < 0)
                    continue;
                size = static_cast<long>(st.st_size);
                dos_date_time(st.st_mtime, date, time);
            } else if (errno == ENOENT) {
                continue;
            }
        }
        fill_entry(blk, attrib, time, date, size, listing.c_name(e), e.length);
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

}  // namespace

std::size_t live_searches()
{
    return slots.in_use();
}

void read_directory_for_every_search()
{
    reuse_listings = false;
}

void note_removed(std::string_view name)
{
    std::shared_ptr<Listing>& cached = current_listing();
    if (cached)
        if (ListedEntry* e = cached->find(name))
            e->removed = true;
}

}  // namespace posix

using namespace posix;

int findfirst(const char* pattern, ffblk* blk, int attrib)
{
    stop_if_broken();
    int dirfd = current_dir_fd();
    if (dirfd < 0)
        return fail_errno(ENOENT);
    std::shared_ptr<Listing> listing = listing_of_current(dirfd);

    Search& s = slots.take();
    s.listing = listing;
    s.dirfd = dirfd;
    s.next = 0;
    s.hits.clear();
    s.look_closer = (attrib & attr_directory) == 0;
    const Wildcard& wildcard = known_wildcard(pattern);
    s.dots = !current_dir_is_root() && (attrib & (attr_directory | attr_hidden)) ==
                                            (attr_directory | attr_hidden) &&
             wildcard.matches(".") && wildcard.matches("..");
    std::uint64_t key = wildcard.key();
    for (std::size_t i = 0; i < listing->entries.size(); ++i) {
        ListedEntry& e = listing->entries[i];
        if (e.removed || (key != 0 ? e.ext_key != key : !wildcard.matches(listing->name(e))))
            continue;
        int bits = listed_attributes(dirfd, *listing, e);
        if (bits < 0 || !mask_admits(bits, attrib))
            continue;
        if ((bits & attr_directory) && listing->name(e).find('\\') != std::string_view::npos) {
            warn_unrepresentable(current_dir_text(), std::string(listing->name(e)));
            continue;
        }
        if (e.length >= static_cast<std::uint32_t>(name_size))
            continue;
        s.hits.push_back(static_cast<std::uint32_t>(i));
    }
    slots.open(s);

    if (!fill_from(s, blk)) {
        release(s);
        return fail_errno(ENOENT);
    }
    slots.name_in(s, blk);
    return 0;
}

int findnext(ffblk* blk)
{
    stop_if_broken();
    Search* s = slots.named_by(blk);
    if (s == nullptr)
        return fail_errno(ENOENT);
    // Entries are looked at in their own directory; while it is not
    // current, they are handed out as listed.
    s->dirfd = current_listing() == s->listing ? current_dir_fd() : -1;
    if (!fill_from(*s, blk)) {
        release(*s);
        return fail_errno(ENOENT);
    }
    return 0;
}

}  // namespace platform
