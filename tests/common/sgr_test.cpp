#include "common/sgr.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

struct SgrCase {
    int attr;
    int normattr;
    const char* sequence;
};

class SgrTest : public testing::TestWithParam<SgrCase> {};

TEST_P(SgrTest, Renders)
{
    const SgrCase& c = GetParam();
    EXPECT_EQ(sgr_for(c.attr, c.normattr), c.sequence) << std::hex << c.attr;
}

INSTANTIATE_TEST_SUITE_P(Table, SgrTest, testing::Values(
    // The start attribute is the terminal's own colours.
    SgrCase{0x07, 0x07, "\x1b[0m"},
    SgrCase{0x1E, 0x1E, "\x1b[0m"},
    // The banner's colours on the usual start attribute.
    SgrCase{0x0D, 0x07, "\x1b[0;95m"},
    SgrCase{0x0F, 0x07, "\x1b[0;97m"},
    SgrCase{0x0A, 0x07, "\x1b[0;92m"},
    SgrCase{0x0E, 0x07, "\x1b[0;93m"},
    SgrCase{0x0B, 0x07, "\x1b[0;96m"},
    // PC colour numbers are not ANSI numbers: blue and red swap.
    SgrCase{0x01, 0x07, "\x1b[0;34m"},
    SgrCase{0x04, 0x07, "\x1b[0;31m"},
    SgrCase{0x06, 0x07, "\x1b[0;33m"},
    SgrCase{0x03, 0x07, "\x1b[0;36m"},
    SgrCase{0x00, 0x07, "\x1b[0;30m"},
    SgrCase{0x08, 0x07, "\x1b[0;90m"},
    SgrCase{0x09, 0x07, "\x1b[0;94m"},
    SgrCase{0x0C, 0x07, "\x1b[0;91m"},
    // Backgrounds, and blink.
    SgrCase{0x47, 0x07, "\x1b[0;41m"},
    SgrCase{0x17, 0x07, "\x1b[0;44m"},
    SgrCase{0x70, 0x07, "\x1b[0;30;47m"},
    SgrCase{0x87, 0x07, "\x1b[0;5m"},
    SgrCase{0xCE, 0x07, "\x1b[0;93;41;5m"},
    // A coloured start background stays the terminal's own.
    SgrCase{0x1D, 0x1E, "\x1b[0;95m"}));

TEST(AnsiColour, IsAPermutationThatSwapsBlueAndRed)
{
    int seen = 0;
    for (int pc = 0; pc < 8; ++pc)
        seen |= 1 << ansi_colour(pc);
    EXPECT_EQ(seen, 0xFF);
    EXPECT_EQ(ansi_colour(1), 4);
    EXPECT_EQ(ansi_colour(4), 1);
}

}  // namespace
}  // namespace platform
