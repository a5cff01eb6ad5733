// The screen on DOS: cells written straight into the text memory, the
// BIOS cursor (which DOS moves too when it writes standard output or
// standard error to the console) read and set through INT 10h. Every
// byte is a cell: the glyph it stands for in the text memory, so a file
// name never acts on the screen. Nothing is held back.
#include "host_screen.h"

#include "dos/calls.h"

namespace platform::host {

using namespace dos;

namespace {

constexpr uint16_t bios_data = 0x40;

uint8_t page()
{
    return peek8(bios_data, 0x62);
}

int width()
{
    int columns = peek16(bios_data, 0x4A);
    return columns > 255 || columns <= 0 ? 80 : columns;
}

}  // namespace

ScreenShape screen_shape()
{
    int last_row = peek8(bios_data, 0x84);  // kept by EGA and later BIOSes
    Regs r;
    r.ax = 0x0300;
    r.bx = static_cast<uint16_t>(page() << 8);
    int10(r);
    return {width(), last_row >= 24 && last_row < 255 ? last_row + 1 : 25, r.dx >> 8, r.dx & 0xFF,
            peek8(bios_data, 0x49)};
}

// The attribute of the cell under the cursor, as the program finds it.
int screen_start_attribute()
{
    Regs r;
    r.ax = 0x0800;
    r.bx = static_cast<uint16_t>(page() << 8);
    int10(r);
    return (r.ax >> 8) & 0x7F;
}

void show_text(int row, int column, const char* text, size_t size, int attribute)
{
    uint16_t segment = peek8(bios_data, 0x49) == 7 ? 0xB000 : 0xB800;
    uint16_t at = static_cast<uint16_t>(peek16(bios_data, 0x4E) + (row * width() + column) * 2);
    for (size_t i = 0; i < size; ++i, at += 2)
        poke16(segment, at, static_cast<uint16_t>((attribute << 8) | static_cast<uint8_t>(text[i])));
}

void next_row(bool, bool scrolled, int height, int width, int attribute)
{
    if (!scrolled)
        return;
    Regs r;
    r.ax = 0x0601;  // scroll the whole screen up by one row
    r.bx = static_cast<uint16_t>(attribute << 8);
    r.cx = 0;
    r.dx = static_cast<uint16_t>(((height - 1) << 8) | (width - 1));
    int10(r);
}

// The cursor is put in place once a call's moves have ended.
void move_in_row(int, int) {}

const char* end_call(int row, int column)
{
    Regs r;
    r.ax = 0x0200;
    r.bx = static_cast<uint16_t>(page() << 8);
    r.dx = static_cast<uint16_t>((row << 8) | column);
    int10(r);
    return nullptr;
}

void restore_screen() {}

const char* console_target()
{
    return "the screen";
}

}  // namespace platform::host
