// The drive table: the root of each drive and the current directory of
// each drive, over the host's directory handles (host.h).
//
// A current directory is held as the chain of levels from the root down
// to it: for each, its name as stored and the host's handle on it.
// Directories are only ever opened relative to a handle, one name at a
// time. A host may bound the handles held open (host::open_levels_max):
// a level whose handle was closed is reopened through ".." of its child,
// or walked down to again from the nearest open level, and accepted only
// when it is the very directory recorded on the way down. When that
// fails, the path is walked again from the root.
#include "common/drives.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "common/core/failure.h"
#include "common/dir_text.h"
#include "common/listing.h"
#include "common/stack_room.h"
#include "host.h"
#include "platform/diag.h"
#include "platform/drive.h"
#include "platform/output.h"

namespace platform {
namespace {

struct Level {
    std::string name;  // as stored; empty for the root
    host::Directory dir;
    std::shared_ptr<Listing> listing;
};

struct Drive {
    bool opened = false;
    host::Directory root;       // the root as first opened; never read
    std::vector<Level> levels;  // levels[0] is the root
    std::string text;

    std::size_t depth() const { return levels.size() - 1; }
    bool gone() const { return !host::is_open(levels.back().dir); }
};

struct Table {
    bool ready = false;
    int current = 2;
    Drive* open = nullptr;  // the current drive, once opened
    std::array<Drive, 26> drives;
};

Table table;

DirNames names_of(const Drive& d)
{
    DirNames names;
    names.reserve(d.depth());
    for (std::size_t i = 1; i < d.levels.size(); ++i)
        names.push_back(d.levels[i].name);
    return names;
}

// Opens the directory `name` below `parent` as a new level.
bool open_level(const Drive& d, const host::Directory& parent, const std::string& name, Level& out)
{
    if (!host::open_below(d.root, parent, name, out.dir))
        return false;
    out.name = host::stored_name(out.dir, name);
    return true;
}

// Makes sure levels[k] has a handle, reopening it if it was closed.
bool ensure_open(Drive& d, std::size_t k)
{
    std::vector<Level>& levels = d.levels;
    if (host::is_open(levels[k].dir))
        return true;
    if (k + 1 < levels.size() && host::is_open(levels[k + 1].dir) &&
        host::reopen_as_parent(d.root, levels[k + 1].dir, levels[k].dir))
        return true;
    std::size_t a = k;
    while (!host::is_open(levels[a].dir))
        --a;  // the root always has one
    // The levels between are opened on the way down and closed again:
    // only the nearest ones keep their handles.
    for (std::size_t i = a + 1; i <= k; ++i) {
        bool reopened = host::reopen_below(d.root, levels[i - 1].dir, levels[i].name, levels[i].dir);
        if (i - 1 > a)
            host::close(levels[i - 1].dir);
        if (!reopened)
            return false;
    }
    return true;
}

// Closes the handles of all but the nearest levels, so that their number
// stays bounded however deep the directory lies.
void trim_handles(Drive& d)
{
    if (d.depth() <= host::open_levels_max)
        return;
    for (std::size_t i = 1; i <= d.depth() - host::open_levels_max; ++i)
        host::close(d.levels[i].dir);
}

// Opens levels for target[from..] below `base`; appends them to `tail`.
// Returns false on the first one that cannot be opened.
bool descend(const Drive& d, const host::Directory& base, const DirNames& target, std::size_t from,
             std::vector<Level>& tail)
{
    for (std::size_t i = from; i < target.size(); ++i) {
        Level next;
        if (!open_level(d, tail.empty() ? base : tail.back().dir, target[i], next))
            return false;
        if (tail.size() >= host::open_levels_max)
            host::close(tail[tail.size() - host::open_levels_max].dir);
        tail.push_back(std::move(next));
    }
    return true;
}

// Makes `target` the current directory of `d`, starting from the nearest
// level it already holds. Changes nothing when it fails.
bool open_target(Drive& d, int letter, const DirNames& target)
{
    std::size_t common = 0;
    while (common < d.depth() && common < target.size() && d.levels[common + 1].name == target[common])
        ++common;

    // The text of the names as stored, made before anything changes.
    auto text_with = [&](std::size_t kept, const std::vector<Level>& tail) {
        DirNames names;
        names.reserve(kept + tail.size());
        for (std::size_t i = 1; i <= kept; ++i)
            names.push_back(d.levels[i].name);
        for (const Level& l : tail)
            names.push_back(l.name);
        return format_dir_text(letter, names);
    };
    std::string text;
    std::vector<Level> tail;
    if (ensure_open(d, common)) {
        if (!descend(d, d.levels[common].dir, target, common, tail))
            return false;
        text = text_with(common, tail);
        d.levels.reserve(common + 1 + tail.size());
        d.levels.resize(common + 1);
    } else {
        // The recorded way down no longer holds: walk it afresh.
        Level root;
        if (!host::open_again(d.root, root.dir) || !descend(d, root.dir, target, 0, tail))
            return false;
        text = text_with(0, tail);
        d.levels.reserve(1 + tail.size());
        d.levels.clear();
        d.levels.push_back(std::move(root));
    }
    // Nothing below needs memory: the levels and their text change
    // together.
    for (Level& l : tail)
        d.levels.push_back(std::move(l));
    trim_handles(d);
    d.text.swap(text);
    return true;
}

// Opens drive `letter` at `root`, its current directory at `below` the
// root, or at the root when that cannot be entered. A directory too deep
// for its text to fit gives way to the deepest one above it whose text
// does.
bool open_drive(Drive& d, int letter, host::Directory root, DirNames below)
{
    Level top;
    if (!host::open_again(root, top.dir))
        return false;
    d.root = std::move(root);
    d.levels.clear();
    d.levels.push_back(std::move(top));
    d.text = format_dir_text(letter, {});
    d.opened = true;
    std::size_t length = 3;
    for (std::size_t i = 0; i < below.size(); ++i) {
        length += below[i].size() + (i > 0 ? 1 : 0);
        if (length + 1 > dir_text_size) {
            below.resize(i);
            break;
        }
    }
    open_target(d, letter, below);
    return true;
}

void init()
{
    table.ready = true;
    take_stack_room();
    std::vector<host::StartDrive> found;
    table.current = host::find_drives(found);
    for (host::StartDrive& s : found) {
        if (!open_drive(table.drives[s.letter], s.letter, std::move(s.root), std::move(s.below))) {
            warn("%c:\\", 'A' + s.letter);
            platform::exit(2);
        }
    }
}

Table& drives()
{
    if (!table.ready)
        init();
    return table;
}

// Drive `letter`, opened on first use; nullptr, with the reason
// recorded, when it cannot be opened.
Drive* drive_at(int letter)
{
    Drive& d = drives().drives[letter];
    if (d.opened)
        return &d;
    if (!host::drive_exists(letter))
        return fail("no such drive"), nullptr;
    host::Directory root;
    DirNames below;
    if (!host::open_drive(letter, root, below) || !open_drive(d, letter, std::move(root), std::move(below)))
        return nullptr;
    return &d;
}

// Asked at every entry a search hands out: the drive found is kept until
// another becomes current.
Drive* current_drive()
{
    if (table.open == nullptr)
        table.open = drive_at(drives().current);
    return table.open;
}

bool fits(std::size_t text_length)
{
    return text_length + 1 <= dir_text_size;
}

// The two moves a walk of a drive makes for every directory, to a child
// of the current directory by its full text and back with "..", without
// parsing and copying the whole path. Returns false when `path` is neither.
bool quick_move(Drive& d, const char* path, int& result)
{
    if (std::strcmp(path, "..") == 0) {
        if (d.depth() == 0 || !ensure_open(d, d.depth() - 1))
            return false;
        std::size_t cut = d.levels.back().name.size() + (d.depth() > 1 ? 1 : 0);
        d.levels.pop_back();
        d.text.resize(d.text.size() - cut);
        result = 0;
        return true;
    }
    std::size_t len = d.text.size();
    if (d.gone() || std::strncmp(path, d.text.c_str(), len) != 0)
        return false;
    const char* name = path + len;
    if (d.depth() > 0) {
        if (*name != '\\')
            return false;
        ++name;
    }
    if (*name == '\0' || std::strpbrk(name, "\\/") != nullptr || std::strcmp(name, ".") == 0 ||
        std::strcmp(name, "..") == 0)
        return false;
    if (!fits(std::strlen(path))) {
        result = fail("path too long");
        return true;
    }
    if (!stack_has_room_for_a_level()) {
        result = -1;
        return true;
    }
    Level next;
    if (!open_level(d, d.levels.back().dir, name, next)) {
        result = -1;
        return true;
    }
    // The room first, so that the level and its text change together.
    d.levels.reserve(d.levels.size() + 1);
    d.text.reserve(len + 1 + next.name.size());
    d.text.resize(len);
    if (d.depth() > 0)
        d.text += '\\';
    d.text += next.name;
    d.levels.push_back(std::move(next));
    trim_handles(d);
    result = 0;
    return true;
}

}  // namespace

int change_dir(const char* path)
{
    Table& t = drives();
    Drive* here = drive_at(t.current);
    int quick;
    if (path != nullptr && here != nullptr && quick_move(*here, path, quick))
        return quick;
    std::optional<PathText> parsed = parse_path_text(path ? path : "");
    if (!parsed)
        return fail("invalid directory name");
    int letter = parsed->drive < 0 ? t.current : parsed->drive;
    Drive* d = drive_at(letter);
    if (d == nullptr)
        return -1;
    DirNames names = names_of(*d);
    std::optional<DirNames> target = resolve_path(names, *parsed);
    if (!target)
        return fail("no such directory");
    if (!fits(format_dir_text(letter, *target).size()))
        return fail("path too long");
    if (target->size() > names.size() && !stack_has_room_for_a_level())
        return -1;
    if (open_target(*d, letter, *target))
        return 0;
    // Climbing out of a directory always leaves it, even when the one
    // above can no longer be opened: what is left of a search there then
    // finds nothing to enter, instead of finding the directory below.
    bool climbing = target->size() < names.size() && std::equal(target->begin(), target->end(), names.begin());
    if (climbing) {
        std::string text = format_dir_text(letter, *target);
        d->levels.resize(target->size() + 1);
        d->levels.back().dir = host::Directory{};
        d->text.swap(text);
    }
    return -1;
}

host::Directory* current_dir()
{
    Drive* d = current_drive();
    return d != nullptr ? &d->levels.back().dir : nullptr;
}

bool current_dir_is_root()
{
    Drive* d = current_drive();
    return d == nullptr || d->depth() == 0;
}

const std::string& current_dir_text()
{
    static std::string unopened;
    Drive* d = current_drive();
    if (d != nullptr)
        return d->text;
    unopened = format_dir_text(table.current, {});
    return unopened;
}

host::Directory* current_dir_of(const std::shared_ptr<Listing>& listing)
{
    Drive* d = current_drive();
    return d != nullptr && d->levels.back().listing == listing ? &d->levels.back().dir : nullptr;
}

std::shared_ptr<Listing>& current_listing()
{
    static std::shared_ptr<Listing> none;
    Drive* d = current_drive();
    if (d == nullptr) {
        none.reset();
        return none;
    }
    return d->levels.back().listing;
}

namespace {

// The names of a drive's levels below its root, as the host sees them.
class LevelNames final : public host::NamesBelowRoot {
public:
    explicit LevelNames(const Drive& d) : d_(d) {}
    std::size_t depth() const override { return d_.depth(); }
    const std::string& name(std::size_t i) const override { return d_.levels[i + 1].name; }

private:
    const Drive& d_;
};

}  // namespace

void tell_listed(const host::Directory& dir, const Listing& listing)
{
    Drive* d = current_drive();
    if (d != nullptr)
        host::listed(table.current, d->root, dir, LevelNames(*d), listing);
}

void open_drives()
{
    drives();
}

void reset_drives()
{
    table = Table{};
    host::forget_drives();
}

int current_drive_letter()
{
    return drives().current;
}

void select_drive(int letter)
{
    Table& t = drives();
    if (letter >= 0 && letter < 26 && letter != t.current && host::drive_exists(letter)) {
        t.current = letter;
        t.open = nullptr;
    }
}

}  // namespace platform
