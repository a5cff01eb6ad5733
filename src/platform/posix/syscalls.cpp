#include "posix/syscalls.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/syscall.h>
#endif

#include "posix/breaks.h"

namespace platform::posix {
namespace {

bool failed(long result) { return result == -1; }
bool failed(const void* result) { return result == nullptr; }

// Makes `call` again while it fails interrupted by a signal that is no
// break (the handlers are installed without SA_RESTART, and NFS or FUSE
// let a signal through a read): only a break makes an interrupted call
// fail, and the sweep then stops at its next safe point.
template <typename Call>
auto retried(Call call)
{
    for (;;) {
        auto result = call();
        if (!failed(result) || errno != EINTR || break_received() != 0)
            return result;
    }
}

// Constant, so that the table is set before any code runs: a test build
// may swap a call from a static initializer of its own.
constexpr Syscalls real_calls = {
    [](int dirfd, const char* path, int flags) {
        return retried([&] { return ::openat(dirfd, path, flags); });
    },
    ::close,
    [](int fd, struct stat* st) { return retried([&] { return ::fstat(fd, st); }); },
    [](int dirfd, const char* path, struct stat* st, int flags) {
        return retried([&] { return ::fstatat(dirfd, path, st, flags); });
    },
    [](int dirfd, const char* path, int flags) {
        return retried([&] { return ::unlinkat(dirfd, path, flags); });
    },
    ::fdopendir,
    [](DIR* dir) {
        return retried([&] {
            errno = 0;  // readdir tells its end by a null result alone
            return ::readdir(dir);
        });
    },
    ::closedir,
    ::write,
    [](int dirfd, const char* path, int mode, int flags) {
        return retried([&] { return ::faccessat(dirfd, path, mode, flags); });
    },
    ::getcwd,
    [](const char* path, char* resolved) {
        return retried([&] { return ::realpath(path, resolved); });
    },
    ::isatty,
    ::getsid,
    ::tcgetsid,
    [](int fd, struct winsize* size) { return ::ioctl(fd, TIOCGWINSZ, size); },
    [](int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); },
    [](int who, struct rusage* usage) { return ::getrusage(who, usage); },
#ifdef __linux__
    [](int fd, void* buf, size_t count) {
        return retried([&] { return ::syscall(SYS_getdents64, fd, buf, count); });
    },
    [](int dirfd, const char* path, int flags, unsigned int mask, struct statx* out) {
        return retried([&] { return ::statx(dirfd, path, flags, mask, out); });
    },
    [](int dirfd, const char* path, struct open_how* how, size_t size) {
        return retried([&] { return ::syscall(SYS_openat2, dirfd, path, how, size); });
    },
#endif
};

}  // namespace

const Syscalls real_syscalls = real_calls;
constinit Syscalls sys = real_calls;

}  // namespace platform::posix
