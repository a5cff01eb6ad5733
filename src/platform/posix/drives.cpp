// The drive table: which host directory is the root of each drive, and
// the current directory of each drive, held as an open handle plus the
// names that lead to it from the root.
//
// Directories are only ever opened relative to a handle, one name at a
// time, with O_NOFOLLOW and a check that the result is a directory on
// the drive's own device. Climbing to the parent goes through ".." of
// the open handle and is accepted only when it leads to the directory
// recorded on the way down; otherwise the path is walked again from the
// root.
#include "platform/drive.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/dir_text.h"
#include "platform/diag.h"
#include "platform/output.h"
#include "posix/drives.h"
#include "posix/errors.h"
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

struct DirState {
    UniqueFd fd;               // invalid when the directory is gone
    DirNames names;            // below the root
    std::vector<FileId> ids;   // ids[i]: the directory after names[0..i)
    std::string text;
};

struct Drive {
    bool present = false;
    UniqueFd root;
    FileId root_id;
    std::string host_path;     // canonical path of the root
    DirState cwd;
};

struct Table {
    bool ready = false;
    int current = 2;
    std::array<Drive, 26> drives;
};

Table table;

constexpr int dir_open_flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;

// Opens `name` inside `dirfd` as a directory on `dev`, never through a
// symbolic link.
UniqueFd open_subdir(int dirfd, const char* name, dev_t dev, FileId& id)
{
    UniqueFd fd(sys.openat(dirfd, name, dir_open_flags));
    if (!fd.valid()) {
        fail_errno(errno == ELOOP ? ELOOP : errno);
        return {};
    }
    struct stat st;
    if (sys.fstat(fd.get(), &st) != 0) {
        fail_errno(errno);
        return {};
    }
    if (!S_ISDIR(st.st_mode)) {
        fail_errno(ENOTDIR);
        return {};
    }
    if (st.st_dev != dev) {
        fail("on another filesystem");
        return {};
    }
    id = id_of(st);
    return fd;
}

bool attached(const DirState& s)
{
    return s.fd.valid() && s.ids.size() == s.names.size() + 1;
}

// Opens the directory `target` of `drive`, starting from the nearest
// handle the drive already holds.
bool open_state(Drive& drive, const DirNames& target, DirState& out)
{
    const DirState& cwd = drive.cwd;
    std::size_t common = 0;
    if (attached(cwd))
        while (common < cwd.names.size() && common < target.size() &&
               cwd.names[common] == target[common])
            ++common;

    UniqueFd owned;
    int base = drive.root.get();
    std::vector<FileId> ids{drive.root_id};
    std::size_t from = 0;
    if (common > 0 && attached(cwd) && common == cwd.names.size()) {
        base = cwd.fd.get();
        ids.assign(cwd.ids.begin(), cwd.ids.end());
        from = common;
    } else if (common > 0 && attached(cwd) && common + 1 == cwd.names.size()) {
        FileId parent;
        UniqueFd up = open_subdir(cwd.fd.get(), "..", drive.root_id.dev, parent);
        if (up.valid() && parent == cwd.ids[common]) {
            owned = std::move(up);
            base = owned.get();
            ids.assign(cwd.ids.begin(), cwd.ids.begin() + static_cast<long>(common) + 1);
            from = common;
        }
    }

    if (from == target.size() && !owned.valid()) {
        FileId same;
        owned = open_subdir(base, ".", drive.root_id.dev, same);
        if (!owned.valid())
            return false;
    }
    for (std::size_t i = from; i < target.size(); ++i) {
        FileId next;
        UniqueFd fd = open_subdir(owned.valid() ? owned.get() : base, target[i].c_str(),
                                  drive.root_id.dev, next);
        if (!fd.valid())
            return false;
        owned = std::move(fd);
        ids.push_back(next);
    }
    out.fd = std::move(owned);
    out.names = target;
    out.ids = std::move(ids);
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

[[noreturn]] void bad_drive(char letter, const char* path)
{
    warn("ZUNT_DRIVE_%c=%s", letter, path);
    platform::exit(2);
}

bool open_root(Drive& drive, const char* path)
{
    UniqueFd fd(sys.openat(AT_FDCWD, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY));
    struct stat st;
    if (!fd.valid() || sys.fstat(fd.get(), &st) != 0)
        return fail_errno(errno), false;
    char* real = ::realpath(path, nullptr);
    if (real == nullptr)
        return fail_errno(errno), false;
    drive.host_path = real;
    std::free(real);
    drive.root = std::move(fd);
    drive.root_id = id_of(st);
    drive.present = true;
    return true;
}

void set_cwd_to_root(Drive& drive, int letter)
{
    DirState s;
    FileId same;
    s.fd = open_subdir(drive.root.get(), ".", drive.root_id.dev, same);
    s.ids = {drive.root_id};
    s.text = format_dir_text(letter, {});
    drive.cwd = std::move(s);
}

// Without configured drives, C: is the filesystem of the working
// directory, rooted where it is mounted.
void init_default_drive(const std::string& here_path)
{
    Drive& c = table.drives[2];
    UniqueFd here(sys.openat(AT_FDCWD, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st;
    if (!here.valid() || sys.fstat(here.get(), &st) != 0) {
        warn("the working directory");
        platform::exit(2);
    }
    DirNames names = split_host_path(here_path);
    DirNames below;
    UniqueFd top = std::move(here);
    FileId top_id = id_of(st);
    while (!names.empty()) {
        UniqueFd up(sys.openat(top.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat ust;
        if (!up.valid() || sys.fstat(up.get(), &ust) != 0 || ust.st_dev != top_id.dev ||
            id_of(ust) == top_id)
            break;
        below.insert(below.begin(), names.back());
        names.pop_back();
        top = std::move(up);
        top_id = id_of(ust);
    }
    c.root = std::move(top);
    c.root_id = top_id;
    c.present = true;
    c.host_path = "/";
    for (const std::string& n : names)
        c.host_path += (c.host_path.size() > 1 ? "/" : "") + n;
    table.current = 2;
    DirState s;
    if (open_state(c, below, s)) {
        s.text = format_dir_text(2, below);
        c.cwd = std::move(s);
    } else {
        set_cwd_to_root(c, 2);
    }
}

void init()
{
    table.ready = true;
    bool any = false;
    for (int letter = 0; letter < 26; ++letter) {
        char var[] = "ZUNT_DRIVE_?";
        var[11] = static_cast<char>('A' + letter);
        const char* path = std::getenv(var);
        if (path == nullptr || *path == '\0')
            continue;
        if (!open_root(table.drives[letter], path))
            bad_drive(var[11], path);
        any = true;
    }
    std::string here = host_working_directory();
    if (!any) {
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
    for (int letter = 0; letter < 26; ++letter)
        if (table.drives[letter].present)
            set_cwd_to_root(table.drives[letter], letter);
    if (best < 0) {
        for (int letter = 0; letter < 26; ++letter)
            if (table.drives[letter].present) {
                table.current = letter;
                break;
            }
        return;
    }
    table.current = best;
    Drive& d = table.drives[best];
    DirNames below = split_host_path(std::string_view(here).substr(best_len));
    DirState s;
    if (open_state(d, below, s)) {
        s.text = format_dir_text(best, below);
        d.cwd = std::move(s);
    }
}

Table& drives()
{
    if (!table.ready)
        init();
    return table;
}

}  // namespace

int current_dir_fd()
{
    return drives().drives[table.current].cwd.fd.get();
}

bool current_dir_is_root()
{
    return drives().drives[table.current].cwd.names.empty();
}

dev_t current_drive_device()
{
    return drives().drives[table.current].root_id.dev;
}

void reset_drives()
{
    table = Table{};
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
    const std::string& text = drives().drives[table.current].cwd.text;
    if (buf == nullptr || size <= 0 || text.size() + 1 > static_cast<std::size_t>(size)) {
        fail_errno(ERANGE);
        return nullptr;
    }
    std::memcpy(buf, text.c_str(), text.size() + 1);
    return buf;
}

int chdir(const char* path)
{
    Table& t = drives();
    std::optional<PathText> parsed = parse_path_text(path ? path : "");
    if (!parsed)
        return fail("invalid directory name");
    int letter = parsed->drive < 0 ? t.current : parsed->drive;
    Drive& drive = t.drives[letter];
    if (!drive.present)
        return fail("no such drive");
    std::optional<DirNames> target = resolve_path(drive.cwd.names, *parsed);
    if (!target)
        return fail("no such directory");
    std::string text = format_dir_text(letter, *target);
    if (text.size() + 1 > dir_text_size)
        return fail_errno(ENAMETOOLONG);

    DirState next;
    if (open_state(drive, *target, next)) {
        next.text = std::move(text);
        drive.cwd = std::move(next);
        return 0;
    }
    // Climbing out of a directory always leaves it, even when the one
    // above can no longer be opened: what is left of a search there then
    // finds nothing to enter, instead of finding the directory below.
    const DirNames& here = drive.cwd.names;
    bool climbing = target->size() < here.size() &&
                    std::equal(target->begin(), target->end(), here.begin());
    if (climbing) {
        DirState gone;
        gone.names = std::move(*target);
        gone.text = std::move(text);
        drive.cwd = std::move(gone);
    }
    return -1;
}

}  // namespace platform
