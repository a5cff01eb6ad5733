// The state is process-wide, as the screen is; the services run on one
// thread.
#include "common/core/screen.h"

#include "common/core/cursor.h"
#include "common/core/screen_facts.h"
#include "host_screen.h"

namespace platform::screen {
namespace {

bool known = false;  // the start attribute has been looked at
int start = 0x07;
int current = 0x07;
int mode = 3;
Cursor cursor(80, 25);

void know()
{
    if (known)
        return;
    known = true;
    start = host::screen_start_attribute();
    current = start;
}

// The cursor as the screen has it now.
void look()
{
    host::ScreenShape s = host::screen_shape();
    cursor.resize(s.width, s.height);
    cursor.place(s.row, s.column);
    mode = s.mode;
}

// A move past the bottom row scrolls the screen up; the new row is blank
// in the current attribute.
void follow(Cursor::Move move)
{
    if (move == Cursor::scrolled)
        host::scroll_screen(cursor.height(), cursor.width(), current);
}

// Shows `size` bytes from the cursor on, a row's room at a time.
void show(const char* text, size_t size)
{
    while (size > 0) {
        size_t room = static_cast<size_t>(cursor.room());
        size_t piece = size < room ? size : room;
        host::show_cells(cursor.row(), cursor.column(), text, piece, current);
        follow(cursor.advance(static_cast<int>(piece)));
        text += piece;
        size -= piece;
    }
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

Call::Call()
{
    know();
    look();
}

Call::~Call()
{
    host::place_cursor(cursor.row(), cursor.column());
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
            follow(cursor.line_feed());
        else
            cursor.carriage_return();
    }
    show(text + run, size - run);
}

void Call::data(const char* text, size_t size)
{
    show(text, size);
}

void Call::pad(int columns)
{
    while (columns-- > 0)
        show(" ", 1);
}

void before_diagnostic()
{
    if (!host::stderr_on_screen())
        return;
    look();
    if (cursor.column() == 0)
        return;
    follow(cursor.new_line());
    host::place_cursor(cursor.row(), cursor.column());
}

}  // namespace platform::screen
