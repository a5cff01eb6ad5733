// The console display: text written straight into the text memory at
// the cursor, in the current attribute, by the PC's cursor rules
// (core/cursor.h).
//
// The BIOS cursor is the one cursor of the screen: DOS moves it when it
// writes standard output or standard error to the console, and this
// layer reads it at the start of every call and puts it back at the end.
// A line feed moves down one row and keeps the column; a carriage
// return goes to the first column; writing the last column puts the
// cursor on the first column of the next row; past the bottom row the
// screen scrolls up and the row brought in is blank in the current
// attribute. Every byte of an argument is shown as the glyph it stands
// for in the text memory, so a file name never acts on the screen.
#include "platform/console.h"

#include <stdarg.h>

#include "common/core/console_format.h"
#include "common/core/cursor.h"
#include "common/core/screen_facts.h"
#include "dos/calls.h"
#include "dos/console.h"

namespace platform {
namespace dos {
namespace {

constexpr uint16_t bios_data = 0x40;

struct Screen {
    uint16_t segment;  // of the text memory
    uint16_t start;    // of the active page in it
    uint8_t page;
    Cursor cursor;
};

bool known = false;              // the start attribute has been read
uint8_t start_attribute = 0x07;
uint8_t attribute = 0x07;        // the current one

Screen look()
{
    int columns = peek16(bios_data, 0x4A);
    if (columns > 255)
        columns = 80;
    int last_row = peek8(bios_data, 0x84);  // kept by EGA and later BIOSes
    Screen s{
        peek8(bios_data, 0x49) == 7 ? uint16_t{0xB000} : uint16_t{0xB800},
        peek16(bios_data, 0x4E),
        peek8(bios_data, 0x62),
        Cursor(columns, last_row >= 24 && last_row < 255 ? last_row + 1 : 25),
    };
    Regs r;
    r.ax = 0x0300;
    r.bx = static_cast<uint16_t>(s.page << 8);
    int10(r);
    s.cursor.place(r.dx >> 8, r.dx & 0xFF);
    return s;
}

void place_cursor(const Screen& s)
{
    Regs r;
    r.ax = 0x0200;
    r.bx = static_cast<uint16_t>(s.page << 8);
    r.dx = static_cast<uint16_t>((s.cursor.row() << 8) | s.cursor.column());
    int10(r);
}

// A move of the cursor past the bottom row scrolls the screen up; the
// new row is blank in the current attribute.
void scroll_after(const Screen& s, Cursor::Move move)
{
    if (move != Cursor::scrolled)
        return;
    Regs r;
    r.ax = 0x0601;  // scroll the whole screen up by one row
    r.bx = static_cast<uint16_t>(attribute << 8);
    r.cx = 0;
    r.dx = static_cast<uint16_t>(((s.cursor.height() - 1) << 8) | (s.cursor.width() - 1));
    int10(r);
}

void put_cell(Screen& s, char c)
{
    int cell = s.cursor.row() * s.cursor.width() + s.cursor.column();
    poke16(s.segment, static_cast<uint16_t>(s.start + cell * 2),
           static_cast<uint16_t>((attribute << 8) | static_cast<uint8_t>(c)));
    scroll_after(s, s.cursor.advance(1));
}

class ScreenSink final : public ConsoleSink {
public:
    explicit ScreenSink(Screen& s) : s_(s) {}
    void literal(const char* text, size_t size) override
    {
        for (size_t i = 0; i < size; ++i) {
            if (text[i] == '\n')
                scroll_after(s_, s_.cursor.line_feed());
            else if (text[i] == '\r')
                s_.cursor.carriage_return();
            else
                put_cell(s_, text[i]);
        }
    }
    void data(const char* text, size_t size) override
    {
        for (size_t i = 0; i < size; ++i)
            put_cell(s_, text[i]);
    }
    void pad(int columns) override
    {
        while (columns-- > 0)
            put_cell(s_, ' ');
    }
    int columns(const char*, size_t size) override { return static_cast<int>(size); }

private:
    Screen& s_;
};

// The attribute of the cell under the cursor, as the program finds it.
uint8_t attribute_at_cursor(const Screen& s)
{
    Regs r;
    r.ax = 0x0800;
    r.bx = static_cast<uint16_t>(s.page << 8);
    int10(r);
    return static_cast<uint8_t>(r.ax >> 8);
}

void know()
{
    if (known)
        return;
    known = true;
    start_attribute = attribute_at_cursor(look()) & 0x7F;
    attribute = start_attribute;
}

}  // namespace

void console_end_partial_row()
{
    Screen s = look();
    if (s.cursor.column() == 0)
        return;
    scroll_after(s, s.cursor.new_line());
    place_cursor(s);
}

}  // namespace dos

using namespace dos;

void gettextinfo(text_info* info)
{
    know();
    Screen s = look();
    fill_text_info(*info, {s.cursor.width(), s.cursor.height(), s.cursor.row(),
                           s.cursor.column(), attribute, start_attribute,
                           peek8(bios_data, 0x49)});
}

void textcolor(int colour)
{
    know();
    attribute = static_cast<uint8_t>(with_colour(attribute, colour));
}

void textattr(int attr)
{
    know();
    attribute = static_cast<uint8_t>(attr);
}

int cprintf(const char* fmt, ...)
{
    know();
    Screen s = look();
    ScreenSink sink(s);
    va_list ap;
    va_start(ap, fmt);
    int n = format_console(sink, fmt, ap);
    va_end(ap);
    place_cursor(s);
    return n;
}

}  // namespace platform
