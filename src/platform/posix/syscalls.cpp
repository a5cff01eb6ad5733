#include "posix/syscalls.h"

#include <fcntl.h>
#include <unistd.h>

namespace platform::posix {

const Syscalls real_syscalls = {
    [](int dirfd, const char* path, int flags) { return ::openat(dirfd, path, flags); },
    ::close,
    ::fstat,
    ::fstatat,
    ::unlinkat,
    ::fdopendir,
    ::readdir,
    ::closedir,
    ::write,
};

Syscalls sys = real_syscalls;

}  // namespace platform::posix
