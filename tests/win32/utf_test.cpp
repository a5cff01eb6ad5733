/*
 * Checks the conversions between Windows names and UTF-8: each table row must convert exactly in
 * both directions, and malformed bytes must give no value at all.
 */
#include "win32/utf.h"

#include <gtest/gtest.h>

namespace platform::win32 {
namespace {

struct RoundTrip {
    const char* label;
    std::wstring wide;
    std::string utf8;
};

class UtfTest : public testing::TestWithParam<RoundTrip> {};

TEST_P(UtfTest, ConvertsBothWays)
{
    const RoundTrip& c = GetParam();
    EXPECT_EQ(to_utf8(c.wide), c.utf8) << c.label;
    EXPECT_EQ(to_utf16(c.utf8), c.wide) << c.label;
}

// The pair D83D DE00 is one character, 10000 + (3D << 10) + 200 = 1F600 in hex, hence four bytes.
// A low half before a high one is no pair and takes three bytes for each.
INSTANTIATE_TEST_SUITE_P(Table, UtfTest, testing::Values(
    RoundTrip{"ascii", L"A.BAK", "A.BAK"},
    RoundTrip{"two bytes", L"caf\u00e9", "caf\xC3\xA9"},
    RoundTrip{"three bytes", L"\u65e5\u672c", "\xE6\x97\xA5\xE6\x9C\xAC"},
    RoundTrip{"surrogate pair", L"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
    // A lone surrogate is a legal Windows name character; it survives.
    RoundTrip{"lone high", std::wstring(L"a\xD800z"), "a\xED\xA0\x80z"},
    RoundTrip{"lone low", std::wstring(L"\xDC00"), "\xED\xB0\x80"},
    RoundTrip{"low before high", std::wstring(L"\xDC00\xD800"), "\xED\xB0\x80\xED\xA0\x80"}));

TEST(UtfTest, TextThatIsNoUtf8NamesNothing)
{
    // Overlong forms, a stray continuation byte, sequences cut short, and values past U+10FFFF (F4
    // 90 80 80 would be 110000 hex).
    for (const char* bad : {"\xC0\x80", "\xE0\x80\x80", "\x80", "a\xC3", "\xF5\x80\x80\x80",
                            "\xF4\x90\x80\x80", "\xE6\x97"})
        EXPECT_FALSE(to_utf16(bad).has_value()) << testing::PrintToString(std::string(bad));
}

}  // namespace
}  // namespace platform::win32
