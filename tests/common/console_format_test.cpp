/*
 * Checks how format_console splits a format and its arguments into calls on a sink, by recording
 * each call as text and comparing the whole sequence. Each use of pieces starts a new Recorder, so
 * an expected string fixes the order of the calls as well as what each one carries.
 */
#include "common/core/console_format.h"
#include "common/visible_text.h"

#include <cstdarg>
#include <gtest/gtest.h>
#include <string>

namespace platform {
namespace {

// Writes the pieces as L(...) for literal text, D(...) for data and
// P(n) for padding.
class Recorder : public ConsoleSink {
public:
    void literal(const char* text, std::size_t size) override
    {
        out += "L(" + std::string(text, size) + ")";
    }
    void data(const char* text, std::size_t size) override
    {
        out += "D(" + std::string(text, size) + ")";
    }
    void pad(int columns) override { out += "P(" + std::to_string(columns) + ")"; }
    // The formatter pads by this answer, not by the byte count: A.BAK takes 5 columns, so %-12s
    // leaves 12 - 5 = 7 for pad.
    int columns(const char* text, std::size_t size) override
    {
        return display_width(std::string_view(text, size));
    }
    std::string out;
};

std::string pieces(const char* fmt, ...)
{
    Recorder r;
    va_list ap;
    va_start(ap, fmt);
    format_console(r, fmt, ap);
    va_end(ap);
    return r.out;
}

TEST(FormatTest, SplitsTheFormatFromItsArguments)
{
    EXPECT_EQ(pieces("\nDELETED ===> "), "L(\nDELETED ===> )");
    EXPECT_EQ(pieces("%s", "C:\\"), "D(C:\\)");
    EXPECT_EQ(pieces("%-12s", "A.BAK"), "D(A.BAK)P(7)");
    EXPECT_EQ(pieces("%12s", "A.BAK"), "P(7)D(A.BAK)");
    EXPECT_EQ(pieces("%-12s", "exactly12.ab"), "D(exactly12.ab)");
    EXPECT_EQ(pieces("%-12s", "longer-than-12"), "D(longer-than-12)");
    // The brackets inside L(...) are the format's own: the first piece is a space and an opening
    // one, the last a closing one.
    EXPECT_EQ(pieces(" (%s)", "read-only"), "L( ()D(read-only)L())");
    EXPECT_EQ(pieces("%d%c%%", -5, 'x'), "D(-5)D(x)D(%)");
    // An unknown conversion comes through as it was written, but as data rather than literal text.
    EXPECT_EQ(pieces("%q"), "D(%q)");
    EXPECT_EQ(pieces("%s", static_cast<const char*>(nullptr)), "D((null))");
    EXPECT_EQ(pieces("%.3s|", "abcdef"), "D(abc)L(|)");
    EXPECT_EQ(pieces("%.*s|", 2, "abcdef"), "D(ab)L(|)");
    EXPECT_EQ(pieces("%.*s|", 9, "abc"), "D(abc)L(|)") << "the text ends first";
    EXPECT_EQ(pieces("%.*s|", -1, "abc"), "D(abc)L(|)") << "a negative precision is none";
    // The precision cuts first and the width pads what is left: abc becomes ab, then 4 - 2 = 2
    // columns follow.
    EXPECT_EQ(pieces("%-4.2s|", "abc"), "D(ab)P(2)L(|)");
}

TEST(FormatTest, WidthsAreDisplayColumns)
{
    EXPECT_EQ(pieces("%-4s|", "\xC3\xA9"), "D(\xC3\xA9)P(3)L(|)");           // one column, two bytes
    EXPECT_EQ(pieces("%-4s|", "\xE6\x97\xA5"), "D(\xE6\x97\xA5)P(2)L(|)");   // two columns
}

TEST(FormatTest, LongTextsAreWhole)
{
    std::string long_text(1000, 'y');
    EXPECT_EQ(pieces("%s!", long_text.c_str()), "D(" + long_text + ")L(!)");
}

}  // namespace
}  // namespace platform
