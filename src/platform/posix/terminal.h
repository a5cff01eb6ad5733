// How the console, standard output and diagnostics share one screen.
#pragma once

#include <cstddef>

namespace platform::posix {

// Standard output has written a line break.
void console_note_stdout_line_break();

// Standard error is about to get a diagnostic line, and has got one of
// `columns` display columns.
void console_before_diagnostic();
void console_after_diagnostic(int columns);

// Writes out what the console holds and puts the terminal back in its
// own colours.
void console_finish();

// Writes out the console text held for a target that is no terminal:
// the report lines written since the last removal.
void console_write_pending();

// Writing to the console's target failed with `err`. The report cannot
// be kept any more, so nothing more may be removed: ends the program
// (by the break, when one held the write up).
[[noreturn]] void console_write_failed(int err);

// Writing a diagnostic to standard error failed with `err`: the same as
// above when standard error is where the console goes.
void diagnostic_write_failed(int err);

// Whether standard output goes where the console does.
bool stdout_shares_console();

// Writes out what standard output holds in its buffer. The first write
// that fails is reported on standard error and makes the exit status 1;
// nothing more is written to standard output after it.
void flush_stdout();
void reset_stdout();  // for tests

// Forgets the console and standard output, so that their next use looks
// at the process's descriptors afresh. For tests.
void reset_console();

// Writes all of `data` to `fd`, retrying short and interrupted writes.
// Returns 0, or the errno of the write that failed; EINTR when a break
// came while the write was held up.
int write_all(int fd, const char* data, std::size_t size);

// Writes out what standard output and the console hold, puts the
// terminal back in its own colours and ends the program: by the break
// signal when one was received, else with `status` or the least status
// the failures noted so far call for (see common/failure.h), whichever
// is higher.
[[noreturn]] void end_program(int status);

}  // namespace platform::posix
