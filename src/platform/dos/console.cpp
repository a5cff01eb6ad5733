// The console display: text written straight into the text memory at
// the cursor, in the current attribute.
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
    int columns, rows;
    int row, column;   // the cursor, from 0
};

bool known = false;
uint8_t attribute = 0x07;

Screen look()
{
    Screen s;
    uint8_t mode = peek8(bios_data, 0x49);
    s.segment = mode == 7 ? 0xB000 : 0xB800;
    s.start = peek16(bios_data, 0x4E);
    s.page = peek8(bios_data, 0x62);
    s.columns = peek16(bios_data, 0x4A);
    if (s.columns <= 0 || s.columns > 255)
        s.columns = 80;
    int last_row = peek8(bios_data, 0x84);  // kept by EGA and later BIOSes
    s.rows = last_row >= 24 && last_row < 255 ? last_row + 1 : 25;
    Regs r;
    r.ax = 0x0300;
    r.bx = static_cast<uint16_t>(s.page << 8);
    int10(r);
    s.row = r.dx >> 8;
    s.column = r.dx & 0xFF;
    if (s.row >= s.rows)
        s.row = s.rows - 1;
    if (s.column >= s.columns)
        s.column = s.columns - 1;
    return s;
}

void place_cursor(const Screen& s)
{
    Regs r;
    r.ax = 0x0200;
    r.bx = static_cast<uint16_t>(s.page << 8);
    r.dx = static_cast<uint16_t>((s.row << 8) | s.column);
    int10(r);
}

void next_row(Screen& s)
{
    if (s.row < s.rows - 1) {
        ++s.row;
        return;
    }
    Regs r;
    r.ax = 0x0601;  // scroll the whole screen up by one row
    r.bx = static_cast<uint16_t>(attribute << 8);
    r.cx = 0;
    r.dx = static_cast<uint16_t>(((s.rows - 1) << 8) | (s.columns - 1));
    int10(r);
}

void put_cell(Screen& s, char c)
{
    uint16_t at = static_cast<uint16_t>(s.start + (s.row * s.columns + s.column) * 2);
    poke16(s.segment, at, static_cast<uint16_t>((attribute << 8) | static_cast<uint8_t>(c)));
    if (++s.column == s.columns) {
        s.column = 0;
        next_row(s);
    }
}

class ScreenSink final : public ConsoleSink {
public:
    explicit ScreenSink(Screen& s) : s_(s) {}
    void literal(const char* text, size_t size) override
    {
        for (size_t i = 0; i < size; ++i) {
            if (text[i] == '\n')
                next_row(s_);
            else if (text[i] == '\r')
                s_.column = 0;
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

uint8_t start_attribute = 0x07;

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
    if (s.column == 0)
        return;
    s.column = 0;
    next_row(s);
    place_cursor(s);
}

}  // namespace dos

using namespace dos;

void gettextinfo(text_info* info)
{
    know();
    Screen s = look();
    info->winleft = 1;
    info->wintop = 1;
    info->winright = static_cast<unsigned char>(s.columns);
    info->winbottom = static_cast<unsigned char>(s.rows);
    info->attribute = attribute;
    info->normattr = start_attribute;
    info->currmode = peek8(bios_data, 0x49);
    info->screenheight = static_cast<unsigned char>(s.rows);
    info->screenwidth = static_cast<unsigned char>(s.columns);
    info->curx = static_cast<unsigned char>(s.column + 1);
    info->cury = static_cast<unsigned char>(s.row + 1);
}

void textcolor(int colour)
{
    know();
    attribute = static_cast<uint8_t>((attribute & 0x70) | (colour & 0x8F));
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
