#include "directory_reads.h"

#include "posix/syscalls.h"

namespace testing_support {
namespace {

int listings_made;

}  // namespace

using platform::posix::real_syscalls;
using platform::posix::sys;

DirectoryReads::DirectoryReads()
{
    listings_made = 0;
#ifdef __linux__
    // A listing reads until getdents64 gives nothing more, once.
    sys.getdents64 = [](int fd, void* buf, size_t n) -> long {
        long got = real_syscalls.getdents64(fd, buf, n);
        if (got == 0)
            ++listings_made;
        return got;
    };
#else
    sys.fdopendir = [](int fd) -> DIR* {
        ++listings_made;
        return real_syscalls.fdopendir(fd);
    };
#endif
}

DirectoryReads::~DirectoryReads()
{
    sys = real_syscalls;
}

int DirectoryReads::listings() const
{
    return listings_made;
}

}  // namespace testing_support
