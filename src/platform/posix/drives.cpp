// The drives of a POSIX host: each ZUNT_DRIVE_<L> setting (see
// drive_config.h) names the directory that is the root of drive L:;
// with none, C: is the
// filesystem that holds the working directory, rooted where it is
// mounted. The current drive is the one whose root holds the working
// directory.
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "common/core/failure.h"
#include "host.h"
#include "platform/diag.h"
#include "platform/output.h"
#include "posix/directory.h"
#include "posix/drive_config.h"
#include "posix/errors.h"
#include "posix/syscalls.h"

namespace platform {
namespace posix {
namespace {

// The drives configured, each by the canonical path of its root.
std::array<bool, 26> present;
std::array<std::string, 26> host_paths;

// The working directory's path, or empty with errno set when it has none
// (it was removed, or lies outside the process's root).
std::string host_working_directory()
{
    std::string buf(256, '\0');
    for (;;) {
        if (sys.getcwd(buf.data(), buf.size()) != nullptr) {
            buf.resize(std::strlen(buf.c_str()));
            if (buf.starts_with('/'))
                return buf;
            errno = ENOENT;  // "(unreachable)/...", from some C libraries
            return {};
        }
        if (errno != ERANGE)
            return {};
        buf.resize(buf.size() * 2);
    }
}

[[noreturn]] void refuse_working_directory(int err)
{
    fail_errno(err);
    note_unusable();
    warn("the working directory");
    platform::exit(2);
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

bool open_root(int letter, const char* path, host::Directory& root)
{
    UniqueFd fd(sys.openat(AT_FDCWD, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY));
    if (!fd.valid() && errno == ENOENT)
        return fail("no such directory"), false;
    if (!fd.valid())
        return fail_errno(errno), false;
    char* real = sys.realpath(path, nullptr);
    if (real == nullptr)
        return fail_errno(errno), false;
    host_paths[letter] = real;
    std::free(real);
    if (int err = identify(fd.get(), root.id))
        return fail_errno(err), false;
    root.fd = std::move(fd);
    present[letter] = true;
    return true;
}

// Without configured drives, C: is the filesystem of the working
// directory, rooted where it is mounted.
host::StartDrive default_drive(const std::string& here_path)
{
    host::StartDrive c{2, {}, {}};
    UniqueFd top(sys.openat(AT_FDCWD, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    Identity top_identity;
    int err = top.valid() ? identify(top.get(), top_identity) : errno;
    if (err != 0)
        refuse_working_directory(err);
    DirNames names = split_host_path(here_path);
    while (!names.empty()) {
        UniqueFd up(sys.openat(top.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        Identity up_identity;
        if (!up.valid() || identify(up.get(), up_identity) != 0 ||
            !same_mount(up_identity, top_identity) || up_identity.ino == top_identity.ino)
            break;
        c.below.insert(c.below.begin(), names.back());
        names.pop_back();
        top = std::move(up);
        top_identity = up_identity;
    }
    c.root.fd = std::move(top);
    c.root.id = top_identity;
    present[2] = true;
    host_paths[2] = "/";
    for (const std::string& n : names)
        host_paths[2] += (host_paths[2].size() > 1 ? "/" : "") + n;
    return c;
}

}  // namespace
}  // namespace posix

using namespace posix;

namespace host {

int find_drives(std::vector<StartDrive>& drives)
{
    const DriveSettings& settings = drive_settings();
    for (int letter = 0; letter < 26; ++letter) {
        const std::string& path = settings.roots[static_cast<std::size_t>(letter)];
        if (path.empty())
            continue;
        StartDrive d{letter, {}, {}};
        if (!open_root(letter, path.c_str(), d.root)) {
            note_unusable();
            warn("ZUNT_DRIVE_%c=%s", 'A' + letter, path.c_str());
            platform::exit(2);
        }
        drives.push_back(std::move(d));
    }
    std::string here = host_working_directory();
    if (!settings.any) {
        // With no path, the filesystem the drive would be is not known:
        // a working directory that was removed can still be opened, and
        // would be taken for the whole drive.
        if (here.empty())
            refuse_working_directory(errno);
        drives.push_back(default_drive(here));
        return 2;
    }

    // The current drive is the one whose root holds the working
    // directory, the deepest if roots nest. When none does, it is the
    // first configured drive, at its root: configuring drives never
    // turns the host's own filesystem into a drive behind the user's back.
    StartDrive* best = nullptr;
    std::size_t best_len = 0;
    for (StartDrive& d : drives) {
        const std::string& root = host_paths[d.letter];
        bool holds = here == root ||
                     (here.size() > root.size() && here.compare(0, root.size(), root) == 0 &&
                      (root == "/" || here[root.size()] == '/'));
        if (holds && (best == nullptr || root.size() > best_len)) {
            best = &d;
            best_len = root.size();
        }
    }
    if (best == nullptr)
        return drives.front().letter;
    best->below = split_host_path(std::string_view(here).substr(best_len));
    return best->letter;
}

bool drive_exists(int letter)
{
    return present[letter];
}

int drive_letters()
{
    int count = 0;
    for (int letter = 0; letter < 26; ++letter)
        if (present[letter])
            count = letter + 1;
    return count;
}

bool open_drive(int, Directory&, DirNames&)
{
    return fail("no such drive"), false;
}

void forget_drives()
{
    present = {};
    host_paths = {};
    forget_drive_settings();
    forget_confinement();
}

}  // namespace host
}  // namespace platform
