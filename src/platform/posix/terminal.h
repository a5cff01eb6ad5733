// What the POSIX screen keeps to itself (see screen.cpp).
#pragma once

namespace platform::posix {

// Forgets the screen's target, the core's screen and standard output, so
// that their next use looks at the process's descriptors afresh. For
// tests.
void forget_screen();

}  // namespace platform::posix
