// The entries of a directory as the kernel hands them out, shared by the
// sweep's listings (listing.cpp) and the read-ahead's readers.
#pragma once

#include <cstddef>
#ifdef __linux__
#include <sys/types.h>
#endif

namespace platform::posix {

inline bool is_dot_entry(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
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

// Passes each entry of the `n` bytes getdents64 put in `batch`, but "."
// and "..", to `visit(name, type)`.
template <typename Visit>
void for_each_entry(const char* batch, long n, Visit&& visit)
{
    for (long pos = 0; pos < n;) {
        auto* d = reinterpret_cast<const LinuxDirent64*>(batch + pos);
        if (!is_dot_entry(d->d_name))
            visit(d->d_name, d->d_type);
        pos += d->d_reclen;
    }
}
#endif

}  // namespace platform::posix
