// How a host directory entry appears as a DOS entry.
#pragma once

#include <string_view>
#include <sys/types.h>

namespace platform::posix {

// The attribute bits of an entry named `name` with file mode `mode` (as
// lstat gives it), or -1 when it is not a file or directory in the DOS
// sense (FIFOs, sockets, device nodes). A symbolic link is a plain file.
int attributes_of(std::string_view name, mode_t mode);

// DOS packed date and time of a host time, in local time.
void dos_date_time(time_t when, unsigned short& date, unsigned short& time);

}  // namespace platform::posix
