// Standard output and standard error through DOS handles 1 and 2.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace platform::dos {

// Whether `handle` is the console's output device (DOS device
// information, function 44h).
bool is_console(uint16_t handle);

// Writes `size` bytes to `handle`. Returns 0, or the DOS error code; a
// write that stops short (a full disk) counts as failed, with code 0x27.
uint16_t write_handle(uint16_t handle, const char* data, size_t size);

}  // namespace platform::dos
