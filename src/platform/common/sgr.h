// PC text attributes rendered as ANSI select-graphic-rendition sequences.
#pragma once

#include <string>

namespace platform {

// The sequence that shows text in `attr`. The parts that `attr` shares
// with `normattr` (the attribute in force at start) are shown in the
// terminal's own colours, so text in `normattr` is plain terminal text.
std::string sgr_for(int attr, int normattr);

// The ANSI colour number (0-7) of PC colour `pc` (0-7): blue and red,
// cyan and yellow-brown, swap places.
int ansi_colour(int pc);

}  // namespace platform
