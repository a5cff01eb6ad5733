// Writing to the process's descriptors.
#pragma once

#include <cstddef>

namespace platform::posix {

// Writes all of `data` to `fd`, retrying short and interrupted writes.
// Returns 0, or the errno of the write that failed; EINTR when a break
// came while the write was held up.
int write_all(int fd, const char* data, std::size_t size);

}  // namespace platform::posix
