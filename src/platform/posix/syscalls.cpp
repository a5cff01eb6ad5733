#include "posix/syscalls.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/syscall.h>
#endif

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
    ::faccessat,
    ::getcwd,
    ::realpath,
    ::isatty,
    ::getsid,
    ::tcgetsid,
    [](int fd, struct winsize* size) { return ::ioctl(fd, TIOCGWINSZ, size); },
    [](int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); },
    [](int who, struct rusage* usage) { return ::getrusage(who, usage); },
#ifdef __linux__
    [](int fd, void* buf, size_t count) { return ::syscall(SYS_getdents64, fd, buf, count); },
    ::statx,
    [](int dirfd, const char* path, struct open_how* how, size_t size) {
        return ::syscall(SYS_openat2, dirfd, path, how, size);
    },
#endif
};

Syscalls sys = real_syscalls;

}  // namespace platform::posix
