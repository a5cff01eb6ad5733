// The state is process-wide, as the screen is; the services run on one
// thread.
#include "common/core/screen.h"

#include "common/core/cursor.h"
#include "common/core/glyphs.h"
#include "common/core/screen_facts.h"
#include "common/core/stdout.h"
#include "host_screen.h"
#include "platform/diag.h"
#include "platform/output.h"

namespace platform::screen {
namespace {

bool known = false;  // the host has been asked what the screen is
int start = 0x07;
int current = 0x07;
int mode = 3;
bool stdout_shares = false;  // standard output goes where the console's text goes
bool stderr_shares = false;  // and standard error
bool held = false;           // the next safe point has text to hand on
bool failed = false;         // the console's text can no longer be written
Cursor cursor(80, 25);

void know()
{
    if (known)
        return;
    known = true;
    start = host::screen_start_attribute();
    current = start;
    if constexpr (!host::shows_at_once)
        stdout_shares = host::stdout_on_screen();
    stderr_shares = host::stderr_on_screen();
}

// What a screen that shows everything at once never asks of its host.
bool stdout_shared()
{
    return !host::shows_at_once && stdout_shares;
}

bool break_received()
{
    if constexpr (host::shows_at_once)
        return false;
    else
        return host::break_received();
}

const char* hand_on(bool plain)
{
    if constexpr (host::shows_at_once)
        return nullptr;
    else
        return host::hand_on(plain);
}

// The screen's size, and its cursor where it keeps one of its own.
void look()
{
    host::ScreenShape s = host::screen_shape();
    cursor.resize(s.width, s.height);
    if (s.row >= 0)
        cursor.place(s.row, s.column);
    mode = s.mode;
}

// The report has no channel left, so nothing more may be removed.
// Standard error, when it goes elsewhere, is told why the sweep ends.
[[noreturn]] void console_failed(const char* reason)
{
    failed = true;
    if (break_received())
        exit(0);
    if (!stderr_shares)
        warnx("%s: %s", host::console_target(), reason);
    exit(1);
}

void check(const char* failure)
{
    if (failure != nullptr)
        console_failed(failure);
}

// The host follows a move of the cursor to the next row.
void to_next_row(bool wrapped, Cursor::Move move)
{
    host::next_row(wrapped, move == Cursor::scrolled, cursor.height(), cursor.width(), current);
}

// Shows glyphs of `columns` cells in all, which fit in the row.
void put(const char* bytes, size_t size, int columns)
{
    host::show_text(cursor.row(), cursor.column(), bytes, size, current);
    Cursor::Move move = cursor.advance(columns);
    if (move != Cursor::stayed)
        to_next_row(true, move);
}

void show(const char* text, size_t size);

void blanks(int count)
{
    static const char spaces[] = "                ";
    while (count > 0) {
        int piece = count < 16 ? count : 16;
        show(spaces, static_cast<size_t>(piece));
        count -= piece;
    }
}

// Shows `size` bytes from the cursor on, as glyphs, a row's room at a
// time.
void show(const char* text, size_t size)
{
    while (size > 0) {
        host::Glyph g = next_piece(text, size, static_cast<size_t>(cursor.room()));
        int columns = g.columns < cursor.width() ? g.columns : cursor.width();
        // A wide character that does not fit in what is left of the row
        // starts the next one; the cells it skips are blank.
        if (cursor.column() > 0 && columns > cursor.room())
            blanks(cursor.room());
        put(g.bytes, g.size, columns);
        text += g.consumed;
        size -= g.consumed;
    }
}

// Down one row, in the same column; the row brought in at the bottom
// takes the current attribute.
void line_feed()
{
    int keep = cursor.column();
    host::show_text(cursor.row(), keep, "", 0, current);
    to_next_row(false, cursor.new_line());
    if (keep > 0) {
        cursor.place(cursor.row(), keep);
        host::move_in_row(cursor.row(), keep);
    }
}

void carriage_return()
{
    if (cursor.column() == 0)
        return;
    cursor.carriage_return();
    host::move_in_row(cursor.row(), 0);
}

}  // namespace

int attribute()
{
    know();
    return current;
}

void set_attribute(int attr)
{
    know();
    current = attr & 0xFF;
}

int start_attribute()
{
    know();
    return start;
}

void describe(text_info& info)
{
    know();
    look();
    fill_text_info(info, {cursor.width(), cursor.height(), cursor.row(), cursor.column(),
                          current, start, mode});
}

int columns_of(const char* text, size_t size)
{
    int columns = 0;
    while (size > 0) {
        host::Glyph g = next_piece(text, size, size);
        columns += g.columns;
        text += g.consumed;
        size -= g.consumed;
    }
    return columns;
}

// What standard output holds comes first; the attribute's colours come
// first of the call's own, even in a call that writes no text.
Call::Call()
{
    know();
    if (stdout_shared())
        flush_stdout();
    look();
    host::show_text(cursor.row(), cursor.column(), "", 0, current);
}

void Call::end()
{
    held = !host::shows_at_once;
    if (!failed)
        check(host::end_call(cursor.row(), cursor.column()));
}

void Call::literal(const char* text, size_t size)
{
    size_t run = 0;
    for (size_t i = 0; i < size; ++i) {
        if (text[i] != '\n' && text[i] != '\r')
            continue;
        show(text + run, i - run);
        run = i + 1;
        if (text[i] == '\n')
            line_feed();
        else
            carriage_return();
    }
    show(text + run, size - run);
}

void Call::data(const char* text, size_t size)
{
    show(text, size);
}

void Call::pad(int columns)
{
    blanks(columns);
}

int Call::columns(const char* text, size_t size)
{
    return columns_of(text, size);
}

void before_stdout()
{
    know();
    if (stdout_shared() && !failed)
        check(hand_on(false));
}

// Standard output's line breaks move the cursor that is the console's.
void after_stdout(int breaks)
{
    if (stdout_shared()) {
        for (int i = 0; i < breaks; ++i)
            cursor.new_line();
        held = true;
    }
    if (breaks > 0)
        safe_point();
}

void safe_point()
{
    if (host::shows_at_once)
        return;
    if (held) {
        held = false;
        if (!failed)
            check(hand_on(false));
        if (stdout_shared())
            flush_stdout();
    }
    if (break_received())
        exit(0);
}

// The diagnostic is no console text: it starts on a row of its own, in
// the target's own colours, whatever the console's attribute.
void before_diagnostic()
{
    know();
    if (!stderr_shares || failed)
        return;
    look();
    if (cursor.column() != 0)
        to_next_row(false, cursor.new_line());
    check(hand_on(true));
    check(host::end_call(cursor.row(), cursor.column()));
}

// The line took as many rows as its width needs, and its line break
// ended the last of them.
void after_diagnostic(int columns, const char* failure)
{
    if (failure != nullptr && !failed) {
        if (break_received())
            exit(0);
        if (stderr_shares)
            console_failed(failure);
    }
    if (!stderr_shares || failed)
        return;
    int rows = columns == 0 ? 1 : (columns - 1) / cursor.width() + 1;
    for (int i = 0; i < rows; ++i)
        cursor.new_line();
}

void finish()
{
    if (!known || failed)
        return;
    check(hand_on(true));
    host::restore_screen();
}

void forget()
{
    known = false;
    held = false;
    failed = false;
    start = current = 0x07;
    mode = 3;
    stdout_shares = stderr_shares = false;
    cursor = Cursor(80, 25);
}

}  // namespace platform::screen
