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

// Writes out the console text held for a target that is no terminal.
void console_write_pending();

// Whether standard output goes where the console does.
bool stdout_shares_console();

// Writes out what standard output holds in its buffer.
void flush_stdout();
void reset_stdout();  // for tests

// Forgets the console and standard output, so that their next use looks
// at the process's descriptors afresh. For tests.
void reset_console();

// Writes all of `data` to `fd`, retrying short writes.
void write_all(int fd, const char* data, std::size_t size);

}  // namespace platform::posix
