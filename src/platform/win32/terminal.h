// What the Win32 screen keeps to itself (see screen.cpp).
#pragma once

namespace platform::win32 {

// Forgets the display, the core's screen and standard output, so that
// their next use looks at the process's console and handles afresh.
// For tests.
void forget_screen();

}  // namespace platform::win32
