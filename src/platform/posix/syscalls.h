// The system calls the POSIX layer makes, reached through one table so
// that tests can make a chosen call fail (as tests/hostile/platform_test
// does). The real calls on files and directories are made again when a
// signal that is no break interrupts them. Every call on files, directories and the terminal goes through
// it, and so does the count of a thread's waits the read-ahead goes by
// (getrusage). Signal handling (sigaction, sigprocmask, raise) and the
// process's end (_exit) do not: nothing can go wrong there that the
// platform could answer otherwise.
#pragma once

#include <dirent.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#ifdef __linux__
#include <linux/openat2.h>
#endif

namespace platform::posix {

struct Syscalls {
    int (*openat)(int dirfd, const char* path, int flags);
    int (*close)(int fd);
    int (*fstat)(int fd, struct stat* st);
    int (*fstatat)(int dirfd, const char* path, struct stat* st, int flags);
    int (*unlinkat)(int dirfd, const char* path, int flags);
    DIR* (*fdopendir)(int fd);
    struct dirent* (*readdir)(DIR* dir);
    int (*closedir)(DIR* dir);
    ssize_t (*write)(int fd, const void* buf, size_t count);
    int (*faccessat)(int dirfd, const char* path, int mode, int flags);
    char* (*getcwd)(char* buf, size_t size);
    char* (*realpath)(const char* path, char* resolved);
    int (*isatty)(int fd);
    pid_t (*getsid)(pid_t pid);
    pid_t (*tcgetsid)(int fd);
    int (*window_size)(int fd, struct winsize* size);  // ioctl TIOCGWINSZ
    int (*dup)(int fd);                                 // fcntl F_DUPFD_CLOEXEC
    int (*getrusage)(int who, struct rusage* usage);
#ifdef __linux__
    long (*getdents64)(int fd, void* buf, size_t count);
    int (*statx)(int dirfd, const char* path, int flags, unsigned int mask, struct statx* out);
    long (*openat2)(int dirfd, const char* path, struct open_how* how, size_t size);
#endif
};

// The table in use; starts out as the real calls.
extern Syscalls sys;

// The real calls, for a test to restore.
extern const Syscalls real_syscalls;

}  // namespace platform::posix
