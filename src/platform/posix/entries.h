// Reading the entries of a directory, for the sweep's listings
// (listing.cpp) and the read-ahead's readers alike. It only reads and
// says what happened (an errno value); it records nothing.
#pragma once

#include <cerrno>
#include <cstddef>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include "posix/syscalls.h"
#include "posix/unique_fd.h"

namespace platform::posix {

inline bool is_dot_entry(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// The DT_* type of the entry `name` of the directory open as `dirfd`
// that the read told as `type`: that type, or for DT_UNKNOWN what a look
// at the entry finds (DT_UNKNOWN still when it cannot be looked at).
inline unsigned char entry_type(int dirfd, const char* name, unsigned char type)
{
    if (type != DT_UNKNOWN)
        return type;
    struct stat st;
    if (sys.fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return DT_UNKNOWN;
    return static_cast<unsigned char>(IFTODT(st.st_mode));
}

#ifdef __linux__
struct LinuxDirent64 {
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

// Room for one batch of getdents64: most directories fit in one.
constexpr std::size_t entry_batch_bytes = 32768;
#endif

// The value read_entries returns when `batch` asked it to stop.
constexpr int read_stopped = ECANCELED;

// Reads the directory open as `fd`, a handle that nothing has read yet,
// to its end: `batch(bytes)` before each batch the kernel hands out (the
// bytes it took; false stops the read), then `visit(name, type)` for
// each entry of it but "." and "..", with its DT_* type. Returns 0, or
// the errno value that ended the read early; what came before it was
// visited. On Linux the entries come straight from getdents64 on the
// handle itself, which needs no second descriptor and no stat; elsewhere
// through a DIR stream on a duplicate.
template <typename Batch, typename Visit>
int read_entries(int fd, Batch&& batch, Visit&& visit)
{
#ifdef __linux__
    alignas(LinuxDirent64) char buf[entry_batch_bytes];
    bool first = true;
    for (;;) {
        long n = sys.getdents64(fd, buf, sizeof buf);
        if (n == 0)
            return 0;
        if (n < 0 && errno == EBADF && first) {
            // A handle that can only search (see directory.cpp): the
            // directory is read through one opened for reading, whose
            // refusal says why it cannot be.
            UniqueFd readable(sys.openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (!readable.valid())
                return errno;
            return read_entries(readable.get(), batch, visit);
        }
        if (n < 0)
            return errno;
        first = false;
        if (!batch(static_cast<std::size_t>(n)))
            return read_stopped;
        for (long pos = 0; pos < n;) {
            auto* d = reinterpret_cast<const LinuxDirent64*>(buf + pos);
            if (!is_dot_entry(d->d_name))
                visit(static_cast<const char*>(d->d_name), d->d_type);
            pos += d->d_reclen;
        }
    }
#else
    UniqueFd dup(sys.openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dup.valid())
        return errno;
    DIR* dir = sys.fdopendir(dup.get());
    if (dir == nullptr)
        return errno;
    dup.release();
    int err = batch(std::size_t{0}) ? 0 : read_stopped;
    while (err == 0) {
        errno = 0;
        struct dirent* de = sys.readdir(dir);
        if (de == nullptr) {
            err = errno;
            break;
        }
        if (!is_dot_entry(de->d_name))
            visit(static_cast<const char*>(de->d_name), de->d_type);
    }
    sys.closedir(dir);
    return err;
#endif
}

}  // namespace platform::posix
