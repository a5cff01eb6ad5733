// Diagnostic lines: their text, shown as data, and their width.
#include "common/diagnostic_line.h"

#include <cstdarg>
#include <gtest/gtest.h>

namespace platform {
namespace {

DiagnosticLine line(const char* reason, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    DiagnosticLine l = diagnostic_line(fmt, ap, reason);
    va_end(ap);
    return l;
}

TEST(DiagnosticLineTest, NamesTheProgramAndTheReason)
{
    DiagnosticLine l = line("permission denied", "%s: cannot be read", "C:\\X");
    EXPECT_EQ(l.text, "zunt: C:\\X: cannot be read: permission denied");
    EXPECT_EQ(l.columns, 45);
    DiagnosticLine plain = line(nullptr, "%s: passed over", "C:\\X");
    EXPECT_EQ(plain.text, "zunt: C:\\X: passed over");
    EXPECT_EQ(plain.columns, 23);
}

TEST(DiagnosticLineTest, ShowsControlsAsPicturesAndCountsColumns)
{
    // ESC and a line feed in a name, then a wide character.
    DiagnosticLine l = line(nullptr, "%s", "a\x1b" "b\n\xE6\x97\xA5");
    EXPECT_EQ(l.text, "zunt: a\xE2\x90\x9B" "b\xE2\x90\x8A\xE6\x97\xA5");
    EXPECT_EQ(l.columns, 6 + 4 + 2);
}

TEST(DiagnosticLineTest, APrecisionCutsANameThatIsNoString)
{
    // As the search reports a name that holds a backslash.
    const char name[] = {'a', '\\', 'b', 'X', 'X'};
    DiagnosticLine l = line(nullptr, "%s%.*s: passed over", "C:\\", 3, name);
    EXPECT_EQ(l.text, "zunt: C:\\a\\b: passed over");
}

TEST(DiagnosticLineTest, TheReasonIsShownAsDataToo)
{
    DiagnosticLine l = line("bad\rreason", "x");
    EXPECT_EQ(l.text, "zunt: x: bad\xE2\x90\x8Dreason");
}

TEST(DiagnosticLineTest, LongMessagesAreWhole)
{
    std::string name(1000, 'n');
    DiagnosticLine l = line(nullptr, "%s!", name.c_str());
    EXPECT_EQ(l.text, "zunt: " + name + "!");
    EXPECT_EQ(l.columns, 1007);
}

}  // namespace
}  // namespace platform
