// The drive table: which host directory is the root of each drive, and
// the current directory of each drive.
//
// A current directory is held as the chain of levels from the root down
// to it: for each, its name, its identity (device and inode) and, for
// the nearest ones, an open handle. Directories are only ever opened
// relative to a handle, one name at a time, with O_NOFOLLOW and a check
// that the result is a directory on the drive's own device. Going back
// up uses the handle kept for the parent; a parent whose handle was
// closed to bound their number is reopened through ".." of its child
// and accepted only when it is the very directory recorded on the way
// down. When that check fails, the path is walked again from the root.
#include "platform/drive.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/dir_text.h"
#include "common/failure.h"
#include "platform/diag.h"
#include "platform/output.h"
#include "posix/breaks.h"
#include "posix/drive_config.h"
#include "posix/drives.h"
#include "posix/errors.h"
#include "posix/identity.h"
#include "posix/listing.h"
#include "posix/unique_fd.h"

namespace platform {
namespace posix {
namespace {

struct FileId {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const FileId&) const = default;
};

FileId id_of(const struct stat& st) { return {st.st_dev, st.st_ino}; }

struct Level {
    std::string name;  // empty for the root
    FileId id;         // zero when not known
    UniqueFd fd;
    std::shared_ptr<Listing> listing;
};

struct DirState {
    std::vector<Level> levels;  // levels[0] is the root
    std::string text;

    std::size_t depth() const { return levels.size() - 1; }
    bool gone() const { return !levels.back().fd.valid(); }
};

struct Drive {
    bool present = false;
    UniqueFd root;
    FileId root_id;
    Identity root_identity;
    std::string host_path;  // canonical path of the root
    DirState cwd;
};

struct Table {
    bool ready = false;
    int current = 2;
    std::array<Drive, 26> drives;
};

Table table;

constexpr int dir_open_flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;

// Reading a directory would have the kernel write its access time back:
// one journalled inode update for every directory swept, and nothing the
// sweep means to change. The kernel grants O_NOATIME only to the owner
// or a privileged caller; anyone else opens the directory as usual.
#ifdef O_NOATIME
constexpr int quiet_flag = O_NOATIME;
#else
constexpr int quiet_flag = 0;
#endif

// Calls `open(flags)` with the quiet flag, and again without it when the
// kernel refuses that flag to this caller.
template <typename Open>
int open_quietly(Open open)
{
    int fd = open(dir_open_flags | quiet_flag);
    if (fd < 0 && errno == EPERM && quiet_flag != 0)
        fd = open(dir_open_flags);
    return fd;
}

#ifdef __linux__
// Whether the kernel confines opens itself (openat2); cleared for good the
// first time it answers that it does not.
bool kernel_confines = true;

// Opens `name` inside `dirfd` with the kernel refusing any symbolic link
// and any mount point on the way. Returns false when the kernel cannot
// do so; then `fd` is unset and nothing is recorded.
bool open_confined(int dirfd, const char* name, UniqueFd& fd)
{
    if (!kernel_confines)
        return false;
    fd.reset(open_quietly([dirfd, name](int flags) {
        struct open_how how = {};
        how.flags = static_cast<std::uint64_t>(flags);
        how.resolve = RESOLVE_NO_XDEV | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        return static_cast<int>(sys.openat2(dirfd, name, &how, sizeof how));
    }));
    if (fd.valid())
        return true;
    if (errno == ENOSYS || errno == EPERM || errno == EINVAL || errno == E2BIG) {
        kernel_confines = false;  // an old kernel, or a filter that forbids it
        return false;
    }
    if (errno == EXDEV)
        fail_at_drive_edge();
    else
        fail_errno(errno);
    return true;
}
#endif

// Opens `name` inside `dirfd` as a directory on the drive's own mount,
// never through a symbolic link. `id` is filled when the identity had to
// be taken anyway; otherwise it is left unknown, to be taken only if the
// handle is ever closed (see trim_handles).
UniqueFd open_subdir(int dirfd, const char* name, const Identity& root, FileId& id)
{
    id = {};
#ifdef __linux__
    UniqueFd confined;
    if (open_confined(dirfd, name, confined))
        return confined;
#endif
    UniqueFd fd(open_quietly([dirfd, name](int flags) { return sys.openat(dirfd, name, flags); }));
    if (!fd.valid()) {
        fail_errno(errno);
        return {};
    }
    Identity here;
    if (!identify(fd.get(), here))
        return {};
    if (!S_ISDIR(here.mode)) {
        fail_errno(ENOTDIR);
        return {};
    }
    if (!same_mount(here, root)) {
        fail_at_drive_edge();
        return {};
    }
    id = {here.dev, here.ino};
    return fd;
}

// The identity of an open directory handle; zero when it cannot be had.
FileId identity_of(int fd)
{
    Identity here;
    return identify(fd, here) ? FileId{here.dev, here.ino} : FileId{};
}

DirNames names_of(const DirState& s)
{
    DirNames names;
    names.reserve(s.depth());
    for (std::size_t i = 1; i < s.levels.size(); ++i)
        names.push_back(s.levels[i].name);
    return names;
}

Level root_level(const Drive& drive)
{
    Level root;
    root.fd = open_subdir(drive.root.get(), ".", drive.root_identity, root.id);
    root.id = drive.root_id;
    return root;
}

// Makes sure levels[k] has a handle, reopening it if it was closed.
bool ensure_open(const Drive& drive, DirState& s, std::size_t k)
{
    if (s.levels[k].fd.valid())
        return true;
    if (k + 1 < s.levels.size() && s.levels[k + 1].fd.valid()) {
        FileId id;
        UniqueFd up = open_subdir(s.levels[k + 1].fd.get(), "..", drive.root_identity, id);
        if (up.valid() && id == FileId{})
            id = identity_of(up.get());
        if (up.valid() && id == s.levels[k].id && !(id == FileId{})) {
            s.levels[k].fd = std::move(up);
            return true;
        }
    }
    std::size_t a = k;
    while (!s.levels[a].fd.valid())
        --a;  // the root always has one
    UniqueFd walk;
    int base = s.levels[a].fd.get();
    for (std::size_t i = a + 1; i <= k; ++i) {
        FileId id;
        UniqueFd next = open_subdir(base, s.levels[i].name.c_str(), drive.root_identity, id);
        if (!next.valid())
            return false;
        if (id == FileId{})
            id = identity_of(next.get());
        if (!(id == s.levels[i].id) || id == FileId{})
            return fail("moved"), false;
        walk = std::move(next);
        base = walk.get();
    }
    s.levels[k].fd = std::move(walk);
    return true;
}

// Closes a level's handle, keeping what it takes to know the directory
// again when it is reopened.
void close_level(Level& level)
{
    if (!level.fd.valid())
        return;
    if (level.id == FileId{})
        level.id = identity_of(level.fd.get());
    level.fd.reset();
}

// Closes the handles of all but the nearest levels, so that their number
// stays bounded however deep the directory lies.
void trim_handles(DirState& s)
{
    if (s.levels.size() <= open_levels_max + 1)
        return;
    for (std::size_t i = 1; i < s.levels.size() - open_levels_max; ++i)
        close_level(s.levels[i]);
}

// Opens levels for target[from..] below s.levels[from]; appends them to
// `tail`. Returns false on the first one that cannot be opened.
bool descend(const Drive& drive, int base, const DirNames& target, std::size_t from,
             std::vector<Level>& tail)
{
    for (std::size_t i = from; i < target.size(); ++i) {
        Level next;
        next.name = target[i];
        next.fd = open_subdir(tail.empty() ? base : tail.back().fd.get(), target[i].c_str(),
                              drive.root_identity, next.id);
        if (!next.fd.valid())
            return false;
        if (tail.size() >= open_levels_max)
            close_level(tail[tail.size() - open_levels_max]);
        tail.push_back(std::move(next));
    }
    return true;
}

// Makes `target` the current directory of `drive`, starting from the
// nearest level it already holds. Changes nothing when it fails.
bool open_target(Drive& drive, const DirNames& target)
{
    DirState& s = drive.cwd;
    std::size_t common = 0;
    while (common < s.depth() && common < target.size() &&
           s.levels[common + 1].name == target[common])
        ++common;

    std::vector<Level> tail;
    if (ensure_open(drive, s, common)) {
        if (descend(drive, s.levels[common].fd.get(), target, common, tail)) {
            s.levels.resize(common + 1);
            for (Level& l : tail)
                s.levels.push_back(std::move(l));
            trim_handles(s);
            return true;
        }
        return false;
    }
    // The recorded way down no longer holds: walk it afresh.
    Level root = root_level(drive);
    if (!root.fd.valid() || !descend(drive, root.fd.get(), target, 0, tail))
        return false;
    DirState fresh;
    fresh.levels.push_back(std::move(root));
    for (Level& l : tail)
        fresh.levels.push_back(std::move(l));
    trim_handles(fresh);
    s = std::move(fresh);
    return true;
}

std::string host_working_directory()
{
    std::string buf(256, '\0');
    for (;;) {
        if (::getcwd(buf.data(), buf.size()) != nullptr) {
            buf.resize(std::strlen(buf.c_str()));
            return buf;
        }
        if (errno != ERANGE)
            return {};
        buf.resize(buf.size() * 2);
    }
}

DirNames split_host_path(std::string_view path)
{
    DirNames names;
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > start)
            names.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

bool open_root(Drive& drive, const char* path)
{
    UniqueFd fd(sys.openat(AT_FDCWD, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY));
    struct stat st;
    if (!fd.valid() && errno == ENOENT)
        return fail("no such directory"), false;
    if (!fd.valid() || sys.fstat(fd.get(), &st) != 0)
        return fail_errno(errno), false;
    char* real = ::realpath(path, nullptr);
    if (real == nullptr)
        return fail_errno(errno), false;
    drive.host_path = real;
    std::free(real);
    if (!identify(fd.get(), drive.root_identity))
        return false;
    drive.root = std::move(fd);
    drive.root_id = id_of(st);
    drive.present = true;
    return true;
}

// Puts the drive's current directory at `below` its root, or at the root
// when that cannot be opened. A directory too deep for its text to fit
// gives way to the deepest one above it whose text does.
void start_at(Drive& drive, int letter, DirNames below)
{
    drive.cwd = DirState{};
    drive.cwd.levels.push_back(root_level(drive));
    if (!drive.cwd.levels[0].fd.valid()) {
        warn("%c:\\", 'A' + letter);
        platform::exit(2);
    }
    std::size_t length = 3;
    for (std::size_t i = 0; i < below.size(); ++i) {
        length += below[i].size() + (i > 0 ? 1 : 0);
        if (length + 1 > dir_text_size) {
            below.resize(i);
            break;
        }
    }
    if (!open_target(drive, below))
        open_target(drive, {});
    drive.cwd.text = format_dir_text(letter, names_of(drive.cwd));
}

// Without configured drives, C: is the filesystem of the working
// directory, rooted where it is mounted.
void init_default_drive(const std::string& here_path)
{
    Drive& c = table.drives[2];
    UniqueFd top(sys.openat(AT_FDCWD, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st;
    if (!top.valid() || sys.fstat(top.get(), &st) != 0) {
        warn("the working directory");
        platform::exit(2);
    }
    DirNames names = split_host_path(here_path);
    DirNames below;
    FileId top_id = id_of(st);
    Identity top_identity;
    if (!identify(top.get(), top_identity)) {
        warn("the working directory");
        platform::exit(2);
    }
    while (!names.empty()) {
        UniqueFd up(sys.openat(top.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        Identity up_identity;
        if (!up.valid() || !identify(up.get(), up_identity) ||
            !same_mount(up_identity, top_identity) || up_identity.ino == top_identity.ino)
            break;
        below.insert(below.begin(), names.back());
        names.pop_back();
        top = std::move(up);
        top_identity = up_identity;
        top_id = {up_identity.dev, up_identity.ino};
    }
    c.root = std::move(top);
    c.root_id = top_id;
    c.root_identity = top_identity;
    c.present = true;
    c.host_path = "/";
    for (const std::string& n : names)
        c.host_path += (c.host_path.size() > 1 ? "/" : "") + n;
    table.current = 2;
    start_at(c, 2, below);
}

void init()
{
    table.ready = true;
    const DriveSettings& settings = drive_settings();
    for (int letter = 0; letter < 26; ++letter) {
        const std::string& path = settings.roots[static_cast<std::size_t>(letter)];
        if (path.empty())
            continue;
        if (!open_root(table.drives[letter], path.c_str())) {
            note_unusable();
            warn("ZUNT_DRIVE_%c=%s", 'A' + letter, path.c_str());
            platform::exit(2);
        }
    }
    std::string here = host_working_directory();
    if (!settings.any) {
        init_default_drive(here);
        return;
    }

    // The current drive is the one whose root holds the working
    // directory, the deepest if roots nest. When none does, it is the
    // first configured drive, at its root: configuring drives never
    // turns the host's own filesystem into a drive behind the user's back.
    int best = -1;
    std::size_t best_len = 0;
    for (int letter = 0; letter < 26; ++letter) {
        const Drive& d = table.drives[letter];
        if (!d.present)
            continue;
        const std::string& root = d.host_path;
        bool holds = here == root ||
                     (here.size() > root.size() && here.compare(0, root.size(), root) == 0 &&
                      (root == "/" || here[root.size()] == '/'));
        if (holds && (best < 0 || root.size() > best_len)) {
            best = letter;
            best_len = root.size();
        }
    }
    for (int letter = 0; letter < 26; ++letter) {
        if (!table.drives[letter].present)
            continue;
        if (best < 0)
            best = letter;
        start_at(table.drives[letter], letter,
                 letter == best ? split_host_path(std::string_view(here).substr(best_len))
                                : DirNames{});
    }
    table.current = best;
}

Table& drives()
{
    if (!table.ready)
        init();
    return table;
}

DirState& current_state()
{
    Table& t = drives();
    return t.drives[t.current].cwd;
}

}  // namespace

int current_dir_fd()
{
    return current_state().levels.back().fd.get();
}

bool current_dir_is_root()
{
    return current_state().depth() == 0;
}

const std::string& current_dir_text()
{
    return current_state().text;
}

std::shared_ptr<Listing>& current_listing()
{
    return current_state().levels.back().listing;
}

void open_drives()
{
    drives();
}

void reset_drives()
{
    table = Table{};
    forget_drive_settings();
#ifdef __linux__
    kernel_confines = true;
#endif
}

}  // namespace posix

using namespace posix;

int getdisk()
{
    return drives().current;
}

int setdisk(int drive)
{
    Table& t = drives();
    if (drive >= 0 && drive < 26 && t.drives[drive].present)
        t.current = drive;
    int count = 0;
    for (int letter = 0; letter < 26; ++letter)
        if (t.drives[letter].present)
            count = letter + 1;
    return count;
}

char* getcwd(char* buf, int size)
{
    const std::string& text = current_state().text;
    if (buf == nullptr || size <= 0 || text.size() + 1 > static_cast<std::size_t>(size)) {
        fail_errno(ERANGE);
        return nullptr;
    }
    std::memcpy(buf, text.c_str(), text.size() + 1);
    return buf;
}

namespace {

// The two moves the sweep makes for every directory, to a child of the
// current directory by its full text and back with "..", without parsing
// and copying the whole path. Returns false when `path` is neither.
bool quick_move(Table& t, const char* path, int& result)
{
    Drive& drive = t.drives[t.current];
    DirState& s = drive.cwd;
    if (std::strcmp(path, "..") == 0) {
        if (s.depth() == 0 || !ensure_open(drive, s, s.depth() - 1))
            return false;
        std::size_t cut = s.levels.back().name.size() + (s.depth() > 1 ? 1 : 0);
        s.levels.pop_back();
        s.text.resize(s.text.size() - cut);
        result = 0;
        return true;
    }
    std::size_t len = s.text.size();
    if (s.gone() || std::strncmp(path, s.text.c_str(), len) != 0)
        return false;
    const char* name = path + len;
    if (s.depth() > 0) {
        if (*name != '\\')
            return false;
        ++name;
    }
    if (*name == '\0' || std::strpbrk(name, "\\/") != nullptr || std::strcmp(name, ".") == 0 ||
        std::strcmp(name, "..") == 0)
        return false;
    if (std::strlen(path) + 1 > dir_text_size) {
        result = fail_errno(ENAMETOOLONG);
        return true;
    }
    Level next;
    next.name = name;
    next.fd = open_subdir(s.levels.back().fd.get(), name, drive.root_identity, next.id);
    if (!next.fd.valid()) {
        result = -1;
        return true;
    }
    s.levels.push_back(std::move(next));
    trim_handles(s);
    s.text = path;
    result = 0;
    return true;
}

}  // namespace

int chdir(const char* path)
{
    stop_if_broken();
    Table& t = drives();
    int quick;
    if (path != nullptr && quick_move(t, path, quick))
        return quick;
    std::optional<PathText> parsed = parse_path_text(path ? path : "");
    if (!parsed)
        return fail("invalid directory name");
    int letter = parsed->drive < 0 ? t.current : parsed->drive;
    Drive& drive = t.drives[letter];
    if (!drive.present)
        return fail("no such drive");
    DirNames here = names_of(drive.cwd);
    std::optional<DirNames> target = resolve_path(here, *parsed);
    if (!target)
        return fail("no such directory");
    std::string text = format_dir_text(letter, *target);
    if (text.size() + 1 > dir_text_size)
        return fail_errno(ENAMETOOLONG);

    if (open_target(drive, *target)) {
        drive.cwd.text = std::move(text);
        return 0;
    }
    // Climbing out of a directory always leaves it, even when the one
    // above can no longer be opened: what is left of a search there then
    // finds nothing to enter, instead of finding the directory below.
    bool climbing = target->size() < here.size() &&
                    std::equal(target->begin(), target->end(), here.begin());
    if (climbing) {
        drive.cwd.levels.resize(target->size() + 1);
        drive.cwd.levels.back().fd.reset();
        drive.cwd.levels.back().id = {};
        drive.cwd.text = std::move(text);
    }
    return -1;
}

}  // namespace platform
