/*
 * Takes a handle's identity through statx, or fstat where that is lacking, and compares
 * identities, falling back on the device number when a mount is unknown.
 */
#include "posix/identity.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "posix/syscalls.h"

namespace platform::posix {

int identify(int fd, Identity& id)
{
#if defined(__linux__) && defined(STATX_MNT_ID)
    struct statx stx;
    if (sys.statx(fd, "", AT_EMPTY_PATH, STATX_TYPE | STATX_INO | STATX_MNT_ID, &stx) == 0) {
        id.dev = makedev(stx.stx_dev_major, stx.stx_dev_minor);
        id.ino = stx.stx_ino;
        id.mode = stx.stx_mode;
        // The kernel may leave the mount out although asked; the returned mask tells.
        id.mount = (stx.stx_mask & STATX_MNT_ID) ? stx.stx_mnt_id : 0;
        return 0;
    }
    // Only a missing statx leads on to fstat; other errors are final.
    if (errno != ENOSYS)
        return errno;
#endif
    struct stat st;
    if (sys.fstat(fd, &st) != 0)
        return errno;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.mode = st.st_mode;
    id.mount = 0;
    return 0;
}

bool same_file(const Identity& a, const Identity& b)
{
    return a.known() && a.dev == b.dev && a.ino == b.ino;
}

bool same_mount(const Identity& id, const Identity& root)
{
    if (id.dev != root.dev)
        return false;
    return id.mount == 0 || root.mount == 0 || id.mount == root.mount;
}

}  // namespace platform::posix
