// Reading a directory. On Linux the entries come straight from
// getdents64 on the directory's own handle, which needs no second
// descriptor and no stat; elsewhere through a DIR stream on a duplicate.
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include "common/listing.h"
#include "host.h"
#include "posix/entries.h"
#include "posix/errors.h"
#include "posix/read_ahead.h"
#include "posix/syscalls.h"
#include "posix/unique_fd.h"

namespace platform {
namespace posix {
namespace {

void add(Listing& out, const char* name, unsigned char type)
{
    out.add(name, std::strlen(name), {type});
}

#ifdef __linux__
// The handle is one that nothing has read yet: each level's directory
// is listed once.
bool read_entries(int fd, Listing& out)
{
    alignas(LinuxDirent64) char buf[entry_batch_bytes];
    for (;;) {
        long n = sys.getdents64(fd, buf, sizeof buf);
        if (n == 0)
            return true;
        if (n < 0 && errno == EBADF && out.entries.empty()) {
            // A handle that can only search (see directory.cpp): the
            // directory is read through one opened for reading, whose
            // refusal says why it cannot be.
            UniqueFd readable(sys.openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (!readable.valid())
                return fail_errno(errno), false;
            return read_entries(readable.get(), out);
        }
        if (n < 0)
            return fail_errno(errno), false;
        // Most directories fit in one batch: size both from it, which
        // saves regrowing them entry by entry. (Records take at least 24
        // bytes, names less room than their records.) Larger ones grow
        // as vectors do.
        if (out.entries.empty())
            out.reserve(static_cast<std::size_t>(n) / 24, static_cast<std::size_t>(n));
        for_each_entry(buf, n, [&out](const char* name, unsigned char type) { add(out, name, type); });
    }
}
#else
bool read_entries(int fd, Listing& out)
{
    UniqueFd dup(sys.openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dup.valid())
        return fail_errno(errno), false;
    DIR* dir = sys.fdopendir(dup.get());
    if (dir == nullptr)
        return fail_errno(errno), false;
    dup.release();
    bool ok = true;
    for (;;) {
        errno = 0;
        struct dirent* de = sys.readdir(dir);
        if (de == nullptr) {
            if (errno != 0)
                ok = fail_errno(errno) == 0;
            break;
        }
        if (!is_dot_entry(de->d_name))
            add(out, de->d_name, de->d_type);
    }
    sys.closedir(dir);
    return ok;
}
#endif

}  // namespace
}  // namespace posix

namespace host {

// A directory removed by someone else since it was entered simply has
// nothing left to find.
bool read_listing(const Directory& dir, Listing& out)
{
    bool ok = posix::read_entries(dir.fd.get(), out) || errno == ENOENT;
    int err = errno;
    posix::read_ahead_listed(dir.fd.get(), out);
    errno = err;
    return ok;
}

}  // namespace host
}  // namespace platform
