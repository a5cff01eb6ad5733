/*
 * Counts by swapping one entry of the platform's system-call table for a wrapper that forwards to
 * the real call, and puts the whole table back when given nullptr.
 */
#include "directory_reads.h"

#include "posix/syscalls.h"

namespace testing_support {

void count_listings(int* counter)
{
    using platform::posix::real_syscalls;
    using platform::posix::sys;
    // Static, so that the lambdas below reach it without capturing.
    static int* to;
    to = counter;
    if (counter == nullptr) {
        sys = real_syscalls;
        return;
    }
#ifdef __linux__
    // A listing reads until getdents64 gives nothing more, once.
    sys.getdents64 = [](int fd, void* buf, size_t n) -> long {
        long got = real_syscalls.getdents64(fd, buf, n);
        if (got == 0)
            ++*to;
        return got;
    };
#else
    sys.fdopendir = [](int fd) -> DIR* {
        ++*to;
        return real_syscalls.fdopendir(fd);
    };
#endif
}

}  // namespace testing_support
