// Removal of one file, by name, relative to the current directory's
// handle.
#include "platform/remove.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

#include "posix/breaks.h"
#include "posix/drives.h"
#include "posix/errors.h"
#include "posix/search_state.h"
#include "posix/syscalls.h"
#include "posix/terminal.h"

namespace platform {

using namespace posix;

int unlink(const char* name)
{
    // No removal starts after a break, nor before the report lines of the
    // earlier ones have been handed to the system.
    stop_if_broken();
    console_write_pending();
    if (name == nullptr || *name == '\0' || std::strchr(name, '/') != nullptr ||
        std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return fail("not a file name");
    int here = current_dir_fd();
    if (here < 0)
        return fail_errno(ENOENT);
    // Looked at again, not taken from the search: what is removed is what
    // is there now.
    struct stat st;
    if (sys.fstatat(here, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return fail_errno(errno);
    mode_t mode = st.st_mode;
    if (S_ISDIR(mode))
        return fail_errno(EISDIR);
    if (!S_ISREG(mode) && !S_ISLNK(mode))
        return fail("not a file");
    if (S_ISREG(mode) && (mode & 0222) == 0)
        return fail("read-only");
    if (sys.unlinkat(here, name, 0) != 0)
        return fail_errno(errno);
    note_removed(name);
    return 0;
}

}  // namespace platform
