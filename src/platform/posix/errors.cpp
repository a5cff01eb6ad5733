// errno values in the words every service reports them in.
#include "posix/errors.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>

#include "host_core.h"

namespace platform {

// A directory that is another filesystem mounted inside the drive.
const char* const host::drive_edge_reason = "on another filesystem";

namespace posix {

namespace {

// The system's own words, in lower case as every reason is, kept for
// each errno value asked (from the one thread that reports).
const char* in_lower_case(int err)
{
    static std::map<int, std::string> known;
    auto [it, added] = known.try_emplace(err);
    if (added) {
        std::string& words = it->second;
        words = std::strerror(err);
        // "Interrupted system call", but not an initialism ("RFS ...").
        if (words.size() > 1 && std::isupper(static_cast<unsigned char>(words[0])) &&
            !std::isupper(static_cast<unsigned char>(words[1])))
            words[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(words[0])));
    }
    return it->second.c_str();
}

}  // namespace

const char* describe_errno(int err)
{
    switch (err) {
    case EACCES: return "permission denied";
    // An immutable or append-only file, a sticky directory's refusal:
    // not a question of permissions the user could change.
    case EPERM: return "operation not permitted";
    case EINTR: return "interrupted system call";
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
    case ENOMEM: return "not enough memory";
    case EIO: return "input/output error";
    case ERANGE: return "does not fit";
    case EPIPE: return "broken pipe";
    case ENOSPC: return "no space left on device";
    case EBADF: return "not open";
    default: return in_lower_case(err);
    }
}

int fail_errno(int err)
{
    return fail(describe_errno(err));
}

}  // namespace posix
}  // namespace platform
