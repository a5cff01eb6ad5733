// The one owner of the screen: the cursor, by the PC's rules
// (core/cursor.h), the current attribute, and the order in which console
// text, standard output and standard error reach where they go. The
// console (core/console.cpp), standard output (core/output.cpp) and
// diagnostics (core/diag.cpp) go through it; the host only carries out
// its moves (host_screen.h).
//
// A screen that keeps a cursor of its own (DOS, a Windows console) has
// it moved by standard output and standard error too: there the cursor
// is looked at as each console call begins and put back as it ends.
// Elsewhere the owner's cursor is the only one, and it follows standard
// output's line breaks and the rows a diagnostic takes.
//
// Text a host holds back (for a file or a pipe, which no one watches as
// it fills) is handed on at every safe point: so each report line, whole,
// is handed on as soon as its line break ends it.
// Freestanding (see core/console_format.h).
#pragma once

#include "common/core/console_format.h"
#include "platform/console.h"

namespace platform::screen {

// The attribute in force now, and the one at start.
int attribute();
void set_attribute(int attr);
int start_attribute();

// What gettextinfo tells.
void describe(text_info& info);

// One console call: the cursor is taken from the screen and the pieces
// go through the sink; end() ends the call (its text is written at once
// where the host writes each call so).
class Call final : public ConsoleSink {
public:
    Call();
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;
    void end();

    void literal(const char* text, size_t size) override;
    void data(const char* text, size_t size) override;
    void pad(int columns) override;
    int columns(const char* text, size_t size) override;
};

// How many display columns the screen shows `text` in, as data.
int columns_of(const char* text, size_t size);

// Standard output is about to be written, and has written `breaks` line
// breaks.
void before_stdout();
void after_stdout(int breaks);

// Standard error is about to get a line: where it goes with the
// console's text, the line starts on a row of its own in the target's
// own colours. It has got the line, of `columns` display columns, or
// failed to with `failure`.
void before_diagnostic();
void after_diagnostic(int columns, const char* failure);

// A safe point, where the program may be stopped with no report line
// half written: as each chdir, findfirst and findnext begins, before each
// removal, and after standard output has written a line break (which ends
// a report line). What the host holds is handed on, and a break received
// ends the program.
void safe_point();

// What exit() does last before the process ends: hands on what is held
// and puts the screen back as it was found.
void finish();

// Forgets the screen, so that its next use looks at the host afresh.
// For tests.
void forget();

}  // namespace platform::screen
