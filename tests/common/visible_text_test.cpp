/*
 * Checks that untrusted text is made visible and measured consistently. Each table row goes
 * through next_glyph piece by piece and through display_width as a whole, so the shown text and
 * its column count are tested against the same input.
 */
#include "common/visible_text.h"

#include <gtest/gtest.h>
#include <string>

namespace platform {
namespace {

// Joins the glyphs of the whole text. Every glyph must consume at least one byte, or the loop
// would not end.
std::string visible(std::string_view text)
{
    std::string out;
    while (!text.empty()) {
        Glyph g = next_glyph(text);
        out += g.bytes;
        text.remove_prefix(static_cast<std::size_t>(g.consumed));
    }
    return out;
}

struct VisibleCase {
    const char* label;
    std::string input;
    std::string shown;
    int columns;
};

class VisibleTextTest : public testing::TestWithParam<VisibleCase> {};

TEST_P(VisibleTextTest, ShowsAndMeasures)
{
    const VisibleCase& c = GetParam();
    EXPECT_EQ(visible(c.input), c.shown) << c.label;
    EXPECT_EQ(display_width(c.input), c.columns) << c.label;
}

// Columns count what is shown, not input bytes: two wide characters and ".bak" give 2 + 2 + 4 = 8.
// Split literals stop a hex escape from swallowing the digits or letters after it.
INSTANTIATE_TEST_SUITE_P(Table, VisibleTextTest, testing::Values(
    VisibleCase{"plain", "FOO.BAK", "FOO.BAK", 7},
    VisibleCase{"escape", "a\x1b]0;pwned\x07", "a\u241b]0;pwned\u2407", 11},
    VisibleCase{"csi", "\x1b[31mred", "\u241b[31mred", 8},
    VisibleCase{"newline and tab", "a\nb\tc", "a\u240ab\u2409c", 5},
    VisibleCase{"carriage return", "x\ry", "x\u240dy", 3},
    VisibleCase{"nul and del", std::string("a\0b\x7f", 4), "a\u2400b\u2421", 4},
    VisibleCase{"C1 control CSI", "a\xc2\x9b" "31m", "a\ufffd31m", 5},
    VisibleCase{"invalid bytes", "a\xff\xfe" "b", "a\ufffd\ufffdb", 4},
    VisibleCase{"truncated sequence", "a\xe4\xb8", "a\ufffd\ufffd", 3},
    VisibleCase{"overlong encoding", "\xc0\xaf", "\ufffd\ufffd", 2},
    VisibleCase{"bidi override", "a\u202eb", "a\ufffdb", 3},
    VisibleCase{"accented", "caf\u00e9", "caf\u00e9", 4},
    VisibleCase{"combining mark", "e\u0301", "e\u0301", 1},
    VisibleCase{"wide", "\u6587\u5b57.bak", "\u6587\u5b57.bak", 8},
    VisibleCase{"emoji", "\U0001F600", "\U0001F600", 2}));

}  // namespace
}  // namespace platform
