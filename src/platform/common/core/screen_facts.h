// What every console tells of its screen through gettextinfo, and the
// rule of textcolor, written once for every host's console.
// Freestanding (see core/console_format.h).
#pragma once

#include "platform/console.h"

namespace platform {

// The screen as a console knows it: its size in cells, the cursor
// (counted from 0), the current attribute and the one in force at
// start, and the video mode.
struct ScreenFacts {
    int width;
    int height;
    int row;
    int column;
    int attribute;
    int start_attribute;
    int mode;
};

// Fills `info` from `facts`: the text window is the whole screen, and
// what does not fit in a byte is shown as 255.
void fill_text_info(text_info& info, const ScreenFacts& facts);

// The attribute after textcolor(colour): the foreground and blink bit
// from `colour`, the background kept from `attribute`.
constexpr int with_colour(int attribute, int colour)
{
    return (attribute & 0x70) | (colour & 0x8F);
}

}  // namespace platform
