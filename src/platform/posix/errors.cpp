// errno values in the words every service reports them in.
#include "posix/errors.h"

#include <cerrno>
#include <cstring>

#include "common/core/host.h"

namespace platform {

// A directory that is another filesystem mounted inside the drive.
const char* const host::drive_edge_reason = "on another filesystem";

namespace posix {

const char* describe_errno(int err)
{
    switch (err) {
    case EACCES:
    case EPERM: return "permission denied";
    case ENOENT: return "no longer there";
    case ENOTDIR: return "not a directory";
    case EISDIR: return "is a directory";
    case ELOOP: return "symbolic link";
    case EROFS: return "read-only filesystem";
    case EBUSY: return "in use";
    case EXDEV: return "on another filesystem";
    case ENAMETOOLONG: return "path too long";
    case EMFILE:
    case ENFILE: return "too many open files";
    case ENOMEM: return "out of memory";
    case EIO: return "input/output error";
    case ERANGE: return "does not fit";
    case EPIPE: return "broken pipe";
    case ENOSPC: return "no space left on device";
    case EBADF: return "not open";
    default: return std::strerror(err);
    }
}

int fail_errno(int err)
{
    return fail(describe_errno(err));
}

}  // namespace posix
}  // namespace platform
