#include "common/core/screen_facts.h"

namespace platform {
namespace {

// None is negative: sizes are positive and the cursor counts from 0.
unsigned char byte(int v)
{
    return static_cast<unsigned char>(v > 255 ? 255 : v);
}

}  // namespace

void fill_text_info(text_info& info, const ScreenFacts& facts)
{
    info.winleft = 1;
    info.wintop = 1;
    info.winright = byte(facts.width);
    info.winbottom = byte(facts.height);
    info.attribute = byte(facts.attribute);
    info.normattr = byte(facts.start_attribute);
    info.currmode = byte(facts.mode);
    info.screenheight = byte(facts.height);
    info.screenwidth = byte(facts.width);
    info.curx = byte(facts.column + 1);
    info.cury = byte(facts.row + 1);
}

}  // namespace platform
