// Opening the directories of a drive, one name at a time: always relative
// to a handle, with O_NOFOLLOW and a check that the result is a directory
// on the drive's own mount. Where the kernel can confine the open itself
// (openat2), it refuses any symbolic link and any mount point on the way.
#include "posix/directory.h"

#include <atomic>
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
// first time it answers that it does not. The read-ahead's readers open
// through it too, on their own threads.
std::atomic<bool> kernel_confines{true};

bool confining()
{
    return kernel_confines.load(std::memory_order_relaxed);
}

// Opens `name` inside `dirfd` through openat2, with the kernel refusing
// any symbolic link and any mount point on the way.
int open_dir_confined(int dirfd, const char* name)
{
    return open_quietly([dirfd, name](int flags) {
        struct open_how how = {};
        how.flags = static_cast<std::uint64_t>(flags);
        how.resolve = RESOLVE_NO_XDEV | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        return static_cast<int>(sys.openat2(dirfd, name, &how, sizeof how));
    });
}

// Whether openat2 failing with `err` says the kernel cannot confine
// opens at all (an old kernel, or a filter that forbids the call).
bool kernel_cannot_confine(int err)
{
    return err == ENOSYS || err == EPERM || err == EINVAL || err == E2BIG;
}
#endif

// Checks that the handle `fd` just opened is a directory on the mount of
// `root`; fills `id`. Returns 0 or why not.
int on_the_drive(const UniqueFd& fd, const Identity& root, Identity& id)
{
    Identity here;
    if (int err = identify(fd.get(), here))
        return err;
    if (!S_ISDIR(here.mode))
        return ENOTDIR;
    if (!same_mount(here, root))
        return EXDEV;
    id = here;
    return 0;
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
int open_search_only(int dirfd, const char* name, const Identity& root, UniqueFd& out, Identity& id)
{
#ifdef ZUNT_SEARCH_ONLY
    UniqueFd fd;
#ifdef __linux__
    if (confining()) {
        struct open_how how = {};
        how.flags = static_cast<std::uint64_t>(search_only_flags);
        how.resolve = RESOLVE_NO_XDEV | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        fd.reset(static_cast<int>(sys.openat2(dirfd, name, &how, sizeof how)));
        if (!fd.valid() && errno == EXDEV)
            return EXDEV;
    }
#endif
    if (!fd.valid()) {
        fd.reset(sys.openat(dirfd, name, search_only_flags));
        if (fd.valid())
            if (int err = on_the_drive(fd, root, id))
                return err;
    }
    // Looking up "." in it needs the right to search it.
    if (fd.valid() && sys.faccessat(fd.get(), ".", X_OK, AT_EACCESS) == 0) {
        out = std::move(fd);
        return 0;
    }
#else
    (void)dirfd, (void)name, (void)root, (void)out, (void)id;
#endif
    return EACCES;
}

// Records what open_subdir said.
void fail_open(int err)
{
    if (err == EXDEV)
        fail_at_drive_edge();
    else
        fail_errno(err);
}

// The identity of `dir`, taken now if it was not yet.
const Identity& identity_of(host::Directory& dir)
{
    if (!dir.id.known()) {
        if (int err = identify(dir.fd.get(), dir.id)) {
            fail_errno(err);
            dir.id = {};
        }
    }
    return dir.id;
}

}  // namespace

int open_dir(int dirfd, const char* name)
{
    return open_quietly([dirfd, name](int flags) { return sys.openat(dirfd, name, flags); });
}

int open_subdir(int dirfd, const char* name, const Identity& root, UniqueFd& out, Identity& id)
{
    id = {};
    out.reset();
#ifdef __linux__
    if (confining()) {
        out.reset(open_dir_confined(dirfd, name));
        if (out.valid())
            return 0;
        int err = errno;
        if (!kernel_cannot_confine(err))
            return err == EACCES ? open_search_only(dirfd, name, root, out, id) : err;
        kernel_confines.store(false, std::memory_order_relaxed);
    }
#endif
    out.reset(open_dir(dirfd, name));
    if (!out.valid()) {
        int err = errno;
        return err == EACCES ? open_search_only(dirfd, name, root, out, id) : err;
    }
    if (int err = on_the_drive(out, root, id)) {
        out.reset();
        return err;
    }
    return 0;
}

void forget_confinement()
{
#ifdef __linux__
    kernel_confines.store(true, std::memory_order_relaxed);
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
    if (int err = open_subdir(parent.fd.get(), name.c_str(), root.id, out.fd, out.id))
        return fail_open(err), false;
    return true;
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
    if (int err = open_subdir(child.fd.get(), "..", root.id, up.fd, up.id))
        return fail_open(err), false;
    if (!same_file(identity_of(up), dir.id))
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
