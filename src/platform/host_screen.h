// The screen and the standard streams as a host provides them to the
// core, which owns the screen (common/core/screen.h): the cursor by the
// PC's rules, the attribute, the order of console text, standard output
// and standard error, and when held text is handed on. A host only
// carries out what the core decides: it shows text and moves its cursor
// (DOS in text memory, Win32 with console calls, a terminal with escape
// sequences), and writes its standard streams.
//
// Every host provides it, DOS included, with its "host_screen_kind.h",
// which tells the core, as constants, what kind of screen it is:
//
// - `bytes_are_cells`: every byte of text is a cell of its own that
//   shows it; the core then never asks for plain_run or glyph_at.
// - `shows_at_once`: console text is never held back, standard output
//   never goes where the console's text goes, and no break is taken note
//   of; the core then never asks for stdout_on_screen, hand_on or
//   break_received.
//
// Freestanding (see host_core.h).
#pragma once

#include <stddef.h>

#include "host_screen_kind.h"

namespace platform::host {

// --- The screen ---------------------------------------------------------

// What the screen is as a console call begins: its size in cells and
// the video mode; and the cursor (counted from 0) on a screen that keeps
// one of its own, which standard output and standard error may have
// moved (DOS, a Windows console). A host that is only handed text (a
// terminal, a file) gives -1 for both, and the core keeps the cursor.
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

// Whether standard output and standard error go where the console's text
// goes (as after "2>&1"), so that the core keeps them in order with it
// and follows the cursor they move; looked at once. A screen that moves
// its own cursor for them and holds nothing back may say no for
// standard output.
bool stdout_on_screen();
bool stderr_on_screen();

// A glyph of text as the screen shows it: `bytes` (the text itself, or a
// visible stand-in for what the screen would act on or cannot show) in
// `columns` cells (0 for a combining mark, 2 for a wide character),
// standing for `consumed` bytes of the text.
struct Glyph {
    const char* bytes;
    size_t size;
    int columns;
    size_t consumed;
};

// How many bytes from the start of `text`, up to `size`, are each a
// glyph of one cell that is the byte itself.
size_t plain_run(const char* text, size_t size);

// The glyph that starts `text` (`size` > 0).
Glyph glyph_at(const char* text, size_t size);

// Shows `size` bytes of glyphs at `row`, `column` in `attribute`; they
// fit in the row. With no bytes, only makes `attribute` the one the
// next row's end is shown in.
void show_text(int row, int column, const char* text, size_t size, int attribute);

// The cursor goes to the first column of the next row: `wrapped` when
// the row's last cell was just shown (a screen with a cursor of its own
// is there already); `scrolled` when that was the bottom row of the
// `height` x `width` screen, which then scrolls up by one row, the new
// row blank in `attribute`.
void next_row(bool wrapped, bool scrolled, int height, int width, int attribute);

// The cursor goes to `column` of its row, `row`.
void move_in_row(int row, int column);

// The moves of a console call (or of a diagnostic's new row) have ended
// with the cursor at `row`, `column`: a screen with a cursor of its own
// puts it there, and a host that writes each call's text at once writes
// it. Returns nullptr, or a few words on why the text could not be
// written.
const char* end_call(int row, int column);

// Writes out whatever console text the host holds, first putting the
// target back in its own colours when `plain`. Returns nullptr, or a few
// words on why it could not be written.
const char* hand_on(bool plain);

// Puts the screen back as the program found it (its colours, its mode),
// after the last hand_on.
void restore_screen();

// Where the console's text goes, in a few words ("the terminal"), for
// the line that says it could no longer be written.
const char* console_target();

// --- The standard streams --------------------------------------------

// Whether standard output is written in blocks (a file) rather than at
// once (a character device).
bool stdout_buffered();

// Writes all of `data` to standard output. Returns nullptr, or a few
// words on why it could not.
const char* write_stdout(const char* data, size_t size);

// What a diagnostic line ends with on standard error.
const char* diagnostic_line_end();

// Writes `data` to standard error at once. Returns nullptr, or a few
// words on why it could not.
const char* write_stderr(const char* data, size_t size);

// --- Breaks and the end -------------------------------------------------

// Whether a break (an interrupt, a hangup) has been received that the
// program is to end by at its next safe point.
bool break_received();

// Ends the process with `status`, or by the break received.
[[noreturn]] void end_process(int status);

}  // namespace platform::host
