// Removal of one file, by name, relative to its directory's handle.
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#include "host.h"
#include "posix/breaks.h"
#include "posix/errors.h"
#include "posix/syscalls.h"

namespace platform::host {

bool remove_file(const Directory& dir, const char* name)
{
    int here = dir.fd.get();
    // Looked at again, not taken from the search: what is removed is what
    // is there now.
    struct stat st;
    if (posix::sys.fstatat(here, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return posix::fail_errno(errno), false;
    mode_t mode = st.st_mode;
    if (S_ISDIR(mode))
        return posix::fail_errno(EISDIR), false;
    if (!S_ISREG(mode) && !S_ISLNK(mode))
        return fail("not a file"), false;
    if (S_ISREG(mode) && (mode & 0222) == 0)
        return fail("read-only"), false;
    if (posix::sys.unlinkat(here, name, 0) != 0)
        return posix::fail_errno(errno), false;
    return true;
}

}  // namespace platform::host
