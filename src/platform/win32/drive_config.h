// Drive settings on Windows: the drives are the system's own letters,
// and the ZUNT_DRIVE_<L> settings of the POSIX host do not apply. A
// habit from there must never sweep a real drive instead of the tree it
// meant, so any such setting stops the program.
#pragma once

namespace platform::win32 {

// Runs once, at the first use of any service, before anything is
// written or removed: when the environment holds a variable whose name
// begins with ZUNT_DRIVE_ (in any case, as Windows compares names), ends
// the program with status 2 after one line on standard error.
void refuse_drive_settings();

}  // namespace platform::win32
