#include "common/search_mask.h"
#include "common/wildcard.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

struct MatchCase {
    const char* pattern;
    const char* name;
    bool matches;
};

class WildcardTest : public testing::TestWithParam<MatchCase> {};

TEST_P(WildcardTest, Matches)
{
    const MatchCase& c = GetParam();
    EXPECT_EQ(wildcard_match(c.pattern, c.name), c.matches)
        << "pattern \"" << c.pattern << "\", name \"" << c.name << "\"";
}

INSTANTIATE_TEST_SUITE_P(Table, WildcardTest, testing::Values(
    // The extension is what follows the last full stop, in any case.
    MatchCase{"*.bak", "foo.bak", true},
    MatchCase{"*.bak", "notes.BAK", true},
    MatchCase{"*.bak", "a.tar.bak", true},
    MatchCase{"*.bak", ".bak", true},
    MatchCase{"*.bak", "a b.bak", true},
    MatchCase{"*.bak", "a.bakup", false},
    MatchCase{"*.bak", "cake.bakery", false},
    MatchCase{"*.bak", "a.bak.txt", false},
    MatchCase{"*.bak", "a.bak~", false},
    MatchCase{"*.bak", "bak", false},
    MatchCase{"*.bak", "foo.ba", false},
    MatchCase{"*.$$$", "x.$$$", true},
    MatchCase{"*.$$$", "x.$$", false},
    MatchCase{"*.tmp", "page.tmpl", false},
    MatchCase{"*.old", "notes.older", false},
    // Only ASCII letters fold; other bytes compare as they are.
    MatchCase{"*.bak", "x.b\xC3\x81k", false},
    MatchCase{"*.\xC3\xA9", "x.\xC3\xA9", true},
    MatchCase{"*.\xC3\xA9", "x.\xC3\x89", false},
    // "*.*" and "*" match every name, with or without a full stop.
    MatchCase{"*.*", "noext", true},
    MatchCase{"*.*", ".", true},
    MatchCase{"*.*", "..", true},
    MatchCase{"*.*", "a.b.c", true},
    MatchCase{"*", "a.b", true},
    // Other patterns without a full stop want a name without one.
    MatchCase{"foo", "FOO", true},
    MatchCase{"foo", "foo.txt", false},
    // "?" is exactly one character.
    MatchCase{"?.bak", "a.bak", true},
    MatchCase{"?.bak", "ab.bak", false},
    MatchCase{"?.bak", ".bak", false},
    MatchCase{"a*c.*", "abbbc.x", true},
    MatchCase{"a*c.*", "abbbd.x", false},
    MatchCase{"*a*a*a*a*b.x", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.x", false},
    // A pattern of blanks only is no valid name and matches nothing.
    MatchCase{"     ", "     ", false},
    MatchCase{"     ", "a", false},
    MatchCase{"", "", false}));

struct MaskCase {
    int attrib;
    int mask;
    bool admitted;
};

class MaskTest : public testing::TestWithParam<MaskCase> {};

TEST_P(MaskTest, Admits)
{
    const MaskCase& c = GetParam();
    EXPECT_EQ(mask_admits(c.attrib, c.mask), c.admitted)
        << std::hex << "attrib 0x" << c.attrib << ", mask 0x" << c.mask;
}

INSTANTIATE_TEST_SUITE_P(Table, MaskTest, testing::Values(
    // The deletion mask: files of every kind, no directories.
    MaskCase{0x20, 0x2F, true},
    MaskCase{0x21, 0x2F, true},
    MaskCase{0x22, 0x2F, true},
    MaskCase{0x24, 0x2F, true},
    MaskCase{0x10, 0x2F, false},
    MaskCase{0x12, 0x2F, false},
    // The descent mask: hidden, system and plain directories and files.
    MaskCase{0x10, 0x16, true},
    MaskCase{0x12, 0x16, true},
    MaskCase{0x14, 0x16, true},
    MaskCase{0x20, 0x16, true},
    MaskCase{0x21, 0x16, true},
    // Read-only and archive never keep an entry out.
    MaskCase{0x21, 0x00, true},
    MaskCase{0x02, 0x00, false},
    MaskCase{0x04, 0x02, false},
    MaskCase{0x10, 0x00, false}));

// Keys stand for "the part after the last full stop, ASCII case folded":
// equal exactly when those parts are, for parts of up to seven bytes.
TEST(ExtensionKey, IsEqualExactlyWhenTheExtensionsAre)
{
    const char* names[] = {"a.bak", "B.BAK", ".bak", "x.tar.bak", "a.bakup", "bak", "a.", "a",
                           "a.b.c", "a.C", "a.1234567", "a.12345678", "b.12345678x",
                           "long.name.with.dots.and.a.big.extension", "a.ba k", "x.$$$"};
    auto ext = [](std::string_view name) {
        std::size_t dot = name.rfind('.');
        std::string e(dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1));
        for (char& c : e)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        return e;
    };
    for (const char* a : names)
        for (const char* b : names) {
            std::string ea = ext(a), eb = ext(b);
            bool both_long = ea.size() > 7 && eb.size() > 7;
            EXPECT_EQ(extension_key(a) == extension_key(b), ea == eb || both_long) << a << " " << b;
        }
    EXPECT_EQ(extension_key("noext"), extension_key("a."));
    EXPECT_EQ(extension_key("a.12345678"), long_extension);
    EXPECT_EQ(Wildcard("*.bak").key(), extension_key("X.BAK"));
    EXPECT_EQ(Wildcard("*.ba?").key(), 0u);
}

}  // namespace
}  // namespace platform
