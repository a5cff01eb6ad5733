// The start of the POSIX platform, before the program's first output.
#pragma once

namespace platform::posix {

// Runs once, at the first use of any service: catches breaks, and reads
// and checks the drive settings and opens the drives, so that a setting
// or a drive that cannot be used ends the program (status 2) before
// anything is written or removed.
void start();

}  // namespace platform::posix
