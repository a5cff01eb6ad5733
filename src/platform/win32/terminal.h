// How the console, standard output and diagnostics share one screen.
#pragma once

namespace platform::win32 {

// Standard output has written a line break.
void console_note_stdout_line_break();

// Standard error is about to get a diagnostic line, and has got one of
// `columns` display columns.
void console_before_diagnostic();
void console_after_diagnostic(int columns);

// Puts the console back in the attribute and mode it had at start.
void console_finish();

// Writes out what standard output holds in its buffer.
void flush_stdout();
void reset_stdout();  // for tests

// Forgets the console and standard output, so that their next use looks
// at the process's handles afresh. For tests.
void reset_console();

}  // namespace platform::win32
