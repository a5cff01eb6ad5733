/*
 * Each sequence starts from a reset, so nothing of the previous attribute lingers, and then adds
 * only what differs from the normal one.
 */
#include "common/sgr.h"

namespace platform {

int ansi_colour(int pc)
{
    static constexpr int table[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return table[pc & 7];
}

std::string sgr_for(int attr, int normattr)
{
    int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
    std::string s = "\x1b[0";
    // Colour 14 gives 90 + 3, so 93.
    if (fg != (normattr & 0x0F))
        s += ';' + std::to_string((fg & 8 ? 90 : 30) + ansi_colour(fg));
    if (bg != ((normattr >> 4) & 0x07))
        s += ';' + std::to_string(40 + ansi_colour(bg));
    if (attr & 0x80)
        s += ";5";
    s += 'm';
    return s;
}

}  // namespace platform
