// File removal.
#pragma once

namespace platform {

// Removes the file `name` from the current directory of the current
// drive. Refuses a read-only file and never removes a directory.
// Returns 0, or -1 with the reason given by last_error().
int unlink(const char* name);

}  // namespace platform
