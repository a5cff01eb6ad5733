// The standard handles: what they are, and writing to them.
#pragma once

#include <cstddef>
#include <windows.h>

namespace platform::win32 {

// The standard handle `which` (STD_OUTPUT_HANDLE...), or nullptr when
// the process has none.
HANDLE std_handle(DWORD which);

// Whether `h` is a console screen buffer.
bool is_console(HANDLE h);

// Whether `a` and `b` lead to one and the same file, pipe or device, as
// after "2>&1".
bool same_target(HANDLE a, HANDLE b);

// Writes all of `data` to `h`, retrying short writes; nothing when `h`
// is nullptr. Returns 0, or the error of the write that failed.
DWORD write_all(HANDLE h, const char* data, std::size_t size);

}  // namespace platform::win32
