// The text console: colour text written straight to the screen.
//
// Text goes to the terminal, never through standard output. A line feed
// moves the cursor down one row and keeps its column; a carriage return
// moves it to the first column; a character written in the last column
// leaves the cursor on the first column of the next row.
#pragma once

namespace platform {

struct text_info {
    unsigned char winleft;       // the text window, counted from 1
    unsigned char wintop;
    unsigned char winright;
    unsigned char winbottom;
    unsigned char attribute;     // the current text attribute
    unsigned char normattr;      // the attribute in force at start
    unsigned char currmode;      // the video mode
    unsigned char screenheight;
    unsigned char screenwidth;
    unsigned char curx;          // the cursor, counted from 1
    unsigned char cury;
};

// A text attribute: bits 0-3 foreground, 4-6 background, 7 blink.
// Colour numbers are the PC's: 0 black, 1 blue, 2 green, 3 cyan, 4 red,
// 5 magenta, 6 brown, 7 light grey, 8-15 their bright forms.

void gettextinfo(text_info* info);

// Sets the foreground (and blink) of the current attribute and keeps its
// background.
void textcolor(int colour);

// Makes `attr` the whole current attribute.
void textattr(int attr);

// Writes formatted text at the cursor in the current attribute. Knows
// %s (with "-", a width counted in display columns and a precision in
// bytes), %d, %c and %%.
// Text from arguments is shown as data: control characters and bytes
// that are not valid UTF-8 appear as visible stand-ins.
int cprintf(const char* fmt, ...);

}  // namespace platform
