// Directory searches. findfirst reads the whole directory once, keeps
// the entries that the pattern and the mask admit, sorted by name, in a
// slot of its own, and hands them out one by one. The record only names
// the slot (index and generation), so a search holds no descriptor while
// nested searches run, and a stale or foreign record is never mistaken
// for a live search.
#include "platform/search.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <vector>

#include "common/wildcard.h"
#include "posix/attributes.h"
#include "posix/drives.h"
#include "posix/errors.h"
#include "posix/search_state.h"
#include "posix/unique_fd.h"

namespace platform {
namespace posix {
namespace {

struct Entry {
    std::string name;
    int attrib;
    unsigned short date, time;
    long size;
};

struct Search {
    std::vector<Entry> entries;
    std::size_t next = 0;
    std::uint32_t generation = 0;
    bool live = false;
};

std::vector<Search> slots;
std::vector<std::uint32_t> free_slots;

constexpr char magic[4] = {'Z', 's', 'r', 'c'};

struct SlotRef {
    char tag[4];
    std::uint32_t index;
    std::uint32_t generation;
};
static_assert(sizeof(SlotRef) <= sizeof(ffblk::ff_reserved));

bool is_dot_entry(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Whether the entry's type, as readdir tells it, already rules it out.
bool type_rules_out(unsigned char type, int mask)
{
    if (type == DT_DIR)
        return (mask & attr_directory) == 0;
    return type == DT_FIFO || type == DT_SOCK || type == DT_CHR || type == DT_BLK;
}

// Reads the current directory into `out`. Returns false, with the
// reason recorded, when the directory cannot be read.
bool list_current(const char* pattern, int mask, std::vector<Entry>& out)
{
    int here = current_dir_fd();
    if (here < 0)
        return fail_errno(ENOENT), false;
    bool root = current_dir_is_root();
    UniqueFd fd(sys.openat(here, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid())
        return fail_errno(errno), false;
    DIR* dir = sys.fdopendir(fd.get());
    if (dir == nullptr)
        return fail_errno(errno), false;
    fd.release();

    bool ok = true;
    for (;;) {
        errno = 0;
        struct dirent* de = sys.readdir(dir);
        if (de == nullptr) {
            if (errno != 0)
                ok = fail_errno(errno) == 0;
            break;
        }
        const char* name = de->d_name;
        if (root && is_dot_entry(name))
            continue;
        if (std::strlen(name) >= static_cast<std::size_t>(name_size))
            continue;
        if (type_rules_out(de->d_type, mask) || !wildcard_match(pattern, name))
            continue;
        struct stat st;
        if (sys.fstatat(here, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;  // gone since it was listed
        int attrib = attributes_of(name, st.st_mode);
        if (attrib < 0 || !mask_admits(attrib, mask))
            continue;
        Entry e{name, attrib, 0, 0, static_cast<long>(st.st_size)};
        dos_date_time(st.st_mtime, e.date, e.time);
        out.push_back(std::move(e));
    }
    sys.closedir(dir);
    std::sort(out.begin(), out.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return ok;
}

void fill(ffblk* blk, const Entry& e)
{
    blk->ff_attrib = static_cast<char>(e.attrib);
    blk->ff_ftime = e.time;
    blk->ff_fdate = e.date;
    blk->ff_fsize = e.size;
    std::memcpy(blk->ff_name, e.name.c_str(), e.name.size() + 1);
}

Search* slot_of(const ffblk* blk)
{
    SlotRef ref;
    std::memcpy(&ref, blk->ff_reserved, sizeof ref);
    if (std::memcmp(ref.tag, magic, sizeof magic) != 0 || ref.index >= slots.size())
        return nullptr;
    Search& s = slots[ref.index];
    return s.live && s.generation == ref.generation ? &s : nullptr;
}

void release(Search& s)
{
    s.live = false;
    s.entries.clear();
    s.entries.shrink_to_fit();
    free_slots.push_back(static_cast<std::uint32_t>(&s - slots.data()));
}

}  // namespace

std::size_t live_searches()
{
    return slots.size() - free_slots.size();
}

}  // namespace posix

using namespace posix;

int findfirst(const char* pattern, ffblk* blk, int attrib)
{
    std::vector<Entry> entries;
    if (!list_current(pattern, attrib, entries))
        return -1;
    if (entries.empty())
        return fail_errno(ENOENT);
    std::uint32_t index;
    if (free_slots.empty()) {
        index = static_cast<std::uint32_t>(slots.size());
        slots.emplace_back();
    } else {
        index = free_slots.back();
        free_slots.pop_back();
    }
    Search& s = slots[index];
    s.entries = std::move(entries);
    s.next = 1;
    s.live = true;
    ++s.generation;

    SlotRef ref;
    std::memcpy(ref.tag, magic, sizeof magic);
    ref.index = index;
    ref.generation = s.generation;
    std::memcpy(blk->ff_reserved, &ref, sizeof ref);
    fill(blk, s.entries[0]);
    return 0;
}

int findnext(ffblk* blk)
{
    Search* s = slot_of(blk);
    if (s == nullptr)
        return fail_errno(ENOENT);
    if (s->next >= s->entries.size()) {
        release(*s);
        return fail_errno(ENOENT);
    }
    fill(blk, s->entries[s->next++]);
    return 0;
}

}  // namespace platform
