#include "posix/errors.h"

#include <cerrno>
#include <cstring>

#include "platform/diag.h"

namespace platform {
namespace posix {
namespace {

const char* last_reason = "no error";
bool edge = false;
bool trouble = false;

}  // namespace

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
    default: return std::strerror(err);
    }
}

void note_trouble()
{
    trouble = true;
}

bool had_trouble()
{
    return trouble;
}

void forget_trouble()
{
    trouble = false;
}

int fail_errno(int err)
{
    last_reason = describe_errno(err);
    edge = false;
    return -1;
}

int fail(const char* reason)
{
    last_reason = reason;
    edge = false;
    return -1;
}

int fail_at_drive_edge()
{
    last_reason = "on another filesystem";
    edge = true;
    return -1;
}

}  // namespace posix

const char* last_error()
{
    return posix::last_reason;
}

bool at_drive_edge()
{
    return posix::edge;
}

}  // namespace platform
