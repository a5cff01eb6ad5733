// What the other POSIX services need to know of the drive table.
#pragma once

#include <sys/types.h>

namespace platform::posix {

// The handle of the current directory of the current drive, or -1 when
// that directory can no longer be opened.
int current_dir_fd();

// Whether that directory is its drive's root.
bool current_dir_is_root();

// The device of the current drive's filesystem.
dev_t current_drive_device();

// Forgets every drive, so that the next call reads the environment and
// the working directory again. For tests.
void reset_drives();

}  // namespace platform::posix
