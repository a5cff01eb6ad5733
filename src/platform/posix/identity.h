// What a directory handle is: its device, inode, type and, where the
// host tells, the mount it belongs to. Two mounts of one filesystem (a
// bind mount) share the device number; only the mount tells them apart.
#pragma once

#include <cstdint>
#include <sys/types.h>

namespace platform::posix {

struct Identity {
    dev_t dev = 0;
    ino_t ino = 0;
    mode_t mode = 0;
    std::uint64_t mount = 0;  // 0 when the host does not tell

    // Whether it has been taken at all.
    bool known() const { return dev != 0 || ino != 0; }
};

// Fills `id` for the open handle `fd`. Returns 0, or the errno value
// that says why the handle cannot be examined; records nothing.
int identify(int fd, Identity& id);

// Whether `a` and `b` are the same directory (both known).
bool same_file(const Identity& a, const Identity& b);

// Whether `id` lies on the same mount as `root`.
bool same_mount(const Identity& id, const Identity& root);

}  // namespace platform::posix
