// What the Win32 console keeps to itself, beyond its share of the screen
// (see host.h).
#pragma once

namespace platform::win32 {

// Forgets the console and standard output, so that their next use looks
// at the process's handles afresh. For tests.
void reset_console();

}  // namespace platform::win32
