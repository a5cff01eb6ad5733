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
#include "posix/errors.h"
#include "posix/read_ahead.h"
#include "posix/syscalls.h"
#include "posix/unique_fd.h"

namespace platform {
namespace posix {
namespace {

bool is_dot_entry(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

void add(Listing& out, const char* name, unsigned char type)
{
    if (!is_dot_entry(name))
        out.add(name, std::strlen(name), {type});
}

#ifdef __linux__
struct LinuxDirent64 {
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

// The handle is one that nothing has read yet: each level's directory
// is listed once.
bool read_entries(int fd, Listing& out)
{
    alignas(LinuxDirent64) char buf[32768];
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
        for (long pos = 0; pos < n;) {
            auto* d = reinterpret_cast<LinuxDirent64*>(buf + pos);
            add(out, d->d_name, d->d_type);
            pos += d->d_reclen;
        }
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
