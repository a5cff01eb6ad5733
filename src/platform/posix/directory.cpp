// Opening the directories of a drive, one name at a time: always relative
// to a handle, with O_NOFOLLOW and a check that the result is a directory
// on the drive's own mount. Where the kernel can confine the open itself
// (openat2), it refuses any symbolic link and any mount point on the way.
#include "posix/directory.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host.h"
#include "posix/errors.h"
#include "posix/syscalls.h"

namespace platform {
namespace posix {
namespace {

constexpr int dir_open_flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;

// Reading a directory would have the kernel write its access time back:
// one journalled inode update for every directory read, and nothing a
// search means to change. The kernel grants O_NOATIME only to the owner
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
    fd.reset(open_dir_confined(dirfd, name));
    if (fd.valid())
        return true;
    if (kernel_cannot_confine(errno)) {
        kernel_confines = false;
        return false;
    }
    if (errno == EXDEV)
        fail_at_drive_edge();
    else
        fail_errno(errno);
    return true;
}
#endif

// Checks that the handle `fd` just opened is a directory on the mount of
// `root`; fills `id`.
bool on_the_drive(const UniqueFd& fd, const Identity& root, Identity& id)
{
    Identity here;
    if (!identify(fd.get(), here))
        return false;
    if (!S_ISDIR(here.mode))
        return fail_errno(ENOTDIR), false;
    if (!same_mount(here, root))
        return fail_at_drive_edge(), false;
    id = here;
    return true;
}

#if defined(O_PATH)
#define ZUNT_SEARCH_ONLY O_PATH
#elif defined(O_SEARCH)
#define ZUNT_SEARCH_ONLY O_SEARCH
#endif
#ifdef ZUNT_SEARCH_ONLY
constexpr int search_only_flags = ZUNT_SEARCH_ONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#endif

// A directory that may be searched but not read (mode 0311, say) is
// entered, as on DOS, and held by a handle that can only search it: what
// is inside can be opened and removed by name, but listing it fails, and
// says why. Refused (as the read was) when it may not be searched either.
UniqueFd open_search_only(int dirfd, const char* name, const Identity& root, Identity& id)
{
#ifdef ZUNT_SEARCH_ONLY
    UniqueFd fd;
#ifdef __linux__
    if (kernel_confines) {
        struct open_how how = {};
        how.flags = static_cast<std::uint64_t>(search_only_flags);
        how.resolve = RESOLVE_NO_XDEV | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        fd.reset(static_cast<int>(sys.openat2(dirfd, name, &how, sizeof how)));
        if (!fd.valid() && errno == EXDEV)
            return fail_at_drive_edge(), UniqueFd{};
    }
#endif
    if (!fd.valid()) {
        fd.reset(sys.openat(dirfd, name, search_only_flags));
        if (fd.valid() && !on_the_drive(fd, root, id))
            return {};
    }
    // Looking up "." in it needs the right to search it.
    if (fd.valid() && sys.faccessat(fd.get(), ".", X_OK, AT_EACCESS) == 0)
        return fd;
#else
    (void)dirfd, (void)name, (void)root, (void)id;
#endif
    fail_errno(EACCES);
    return {};
}

// Opens `name` inside `dirfd` as a directory on the mount of `root`,
// never through a symbolic link. `id` is filled when the identity had to
// be taken anyway; otherwise it is left unknown, to be taken only if the
// handle is ever closed.
UniqueFd open_subdir(int dirfd, const char* name, const Identity& root, Identity& id)
{
    id = {};
#ifdef __linux__
    UniqueFd confined;
    if (open_confined(dirfd, name, confined)) {
        if (!confined.valid() && errno == EACCES)
            return open_search_only(dirfd, name, root, id);
        return confined;
    }
#endif
    UniqueFd fd(open_dir(dirfd, name));
    if (!fd.valid()) {
        if (errno == EACCES)
            return open_search_only(dirfd, name, root, id);
        fail_errno(errno);
        return {};
    }
    if (!on_the_drive(fd, root, id))
        return {};
    return fd;
}

// The identity of `dir`, taken now if it was not yet.
const Identity& identity_of(host::Directory& dir)
{
    if (!dir.id.known() && !identify(dir.fd.get(), dir.id))
        dir.id = {};
    return dir.id;
}

}  // namespace

int open_dir(int dirfd, const char* name)
{
    return open_quietly([dirfd, name](int flags) { return sys.openat(dirfd, name, flags); });
}

#ifdef __linux__
int open_dir_confined(int dirfd, const char* name)
{
    return open_quietly([dirfd, name](int flags) {
        struct open_how how = {};
        how.flags = static_cast<std::uint64_t>(flags);
        how.resolve = RESOLVE_NO_XDEV | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        return static_cast<int>(sys.openat2(dirfd, name, &how, sizeof how));
    });
}

bool kernel_cannot_confine(int err)
{
    return err == ENOSYS || err == EPERM || err == EINVAL || err == E2BIG;  // an old kernel, or a filter
}
#endif

void forget_confinement()
{
#ifdef __linux__
    kernel_confines = true;
#endif
}

}  // namespace posix

using namespace posix;

namespace host {

bool is_open(const Directory& dir)
{
    return dir.fd.valid();
}

bool open_below(const Directory& root, const Directory& parent, const std::string& name, Directory& out)
{
    out.fd = open_subdir(parent.fd.get(), name.c_str(), root.id, out.id);
    return out.fd.valid();
}

std::string stored_name(const Directory&, const std::string& asked)
{
    return asked;
}

bool open_again(const Directory& dir, Directory& out)
{
    out.fd.reset(open_dir(dir.fd.get(), "."));
    if (!out.fd.valid())
        return fail_errno(errno), false;
    out.id = dir.id;
    return true;
}

void close(Directory& dir)
{
    if (!dir.fd.valid())
        return;
    identity_of(dir);
    dir.fd.reset();
}

bool reopen_as_parent(const Directory& root, const Directory& child, Directory& dir)
{
    Directory up;
    up.fd = open_subdir(child.fd.get(), "..", root.id, up.id);
    if (!up.fd.valid() || !same_file(identity_of(up), dir.id))
        return false;
    dir.fd = std::move(up.fd);
    return true;
}

bool reopen_below(const Directory& root, const Directory& parent, const std::string& name, Directory& dir)
{
    Directory again;
    if (!open_below(root, parent, name, again))
        return false;
    if (!same_file(identity_of(again), dir.id))
        return fail("moved"), false;
    dir.fd = std::move(again.fd);
    return true;
}

}  // namespace host
}  // namespace platform
