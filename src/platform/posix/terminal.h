// What the POSIX console keeps to itself, beyond its share of the screen
// (see host.h).
#pragma once

namespace platform::posix {

// Writes out the console text held for a target that is no terminal,
// and then standard output's buffer when it goes to the same target:
// the report line just ended with its line break is handed on whole.
void console_write_pending();

// Whether the console holds text, or standard output's buffer a line
// break for the console's target, that console_write_pending would write
// out: looked at in every safe point, so kept cheap.
extern bool console_text_held;

// Writing to the console's target failed with `err`. The report cannot
// be kept any more, so nothing more may be removed: ends the program
// (by the break, when one held the write up).
[[noreturn]] void console_write_failed(int err);

// Writing a diagnostic to standard error failed with `err`: the same as
// above when standard error is where the console goes.
void diagnostic_write_failed(int err);

// Forgets the console and standard output, so that their next use looks
// at the process's descriptors afresh. For tests.
void reset_console();

}  // namespace platform::posix
