// The screen and the standard streams as a host provides them to the
// core, which owns the screen (common/core/screen.h): the cursor, the
// attribute, and the order of console text, standard output and
// standard error. A host shows cells and moves the cursor; the PC's
// cursor rules are the core's.
//
// The DOS host provides it; the POSIX and Win32 hosts still keep their
// own console, standard output and diagnostics over host.h.
//
// Freestanding (see host_core.h).
#pragma once

#include <stddef.h>

namespace platform::host {

// --- The screen ---------------------------------------------------------

// What the screen is as a console call begins: its size in cells, the
// cursor (counted from 0; standard output and standard error may have
// moved it) and the video mode.
struct ScreenShape {
    int width;
    int height;
    int row;
    int column;
    int mode;
};
ScreenShape screen_shape();

// The attribute in force at start, blink bit cleared (looked at once).
int screen_start_attribute();

// Shows `size` bytes of text, a cell each, from `row`, `column` on, in
// `attribute`; they fit in the row.
void show_cells(int row, int column, const char* text, size_t size, int attribute);

// Scrolls the screen up by one row; the row brought in at the bottom is
// blank in `attribute`.
void scroll_screen(int height, int width, int attribute);

// Puts the screen's cursor at `row`, `column`, as each console call ends.
void place_cursor(int row, int column);

// --- The standard streams --------------------------------------------

// Whether standard output is written in blocks (a file) rather than at
// once (a character device).
bool stdout_buffered();

// Writes all of `data` to standard output. Returns nullptr, or a few
// words on why it could not.
const char* write_stdout(const char* data, size_t size);

// Whether standard error shows on the screen.
bool stderr_on_screen();

// Writes `data` to standard error.
void write_stderr(const char* data, size_t size);

// Ends the process with `status`.
[[noreturn]] void end_process(int status);

}  // namespace platform::host
