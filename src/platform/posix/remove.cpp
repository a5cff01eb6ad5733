// Removal of one file, by name, relative to the current directory's
// handle.
#include "platform/remove.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

#include "posix/drives.h"
#include "posix/errors.h"
#include "posix/search_state.h"
#include "posix/syscalls.h"

namespace platform {

using namespace posix;

int unlink(const char* name)
{
    if (name == nullptr || *name == '\0' || std::strchr(name, '/') != nullptr ||
        std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return fail("not a file name");
    int here = current_dir_fd();
    if (here < 0)
        return fail_errno(ENOENT);
    struct stat st;
    if (sys.fstatat(here, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return fail_errno(errno);
    if (S_ISDIR(st.st_mode))
        return fail_errno(EISDIR);
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
        return fail("not a file");
    if (S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0)
        return fail("read-only");
    if (sys.unlinkat(here, name, 0) != 0)
        return fail_errno(errno);
    note_removed(name);
    return 0;
}

}  // namespace platform
