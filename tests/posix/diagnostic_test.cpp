// Diagnostic lines as they reach standard error: their text, shown as
// data, and the rows they take where they share the console's terminal.
#include "platform/diag.h"

#include <gtest/gtest.h>
#include <string>

#include "common/core/failure.h"
#include "console_child.h"
#include "platform/console.h"

namespace platform {
namespace {

std::string line_of(const std::function<void()>& body)
{
    FileRun run = run_without_terminal(body);
    EXPECT_EQ(run.status, 0);
    return run.err;
}

TEST(Diagnostic, NamesTheProgramAndTheReason)
{
    EXPECT_EQ(line_of([] {
                  fail("permission denied");
                  warn("%s: cannot be read", "C:\\X");
              }),
              "zunt: C:\\X: cannot be read: permission denied\n");
    EXPECT_EQ(line_of([] { warnx("%s: passed over", "C:\\X"); }), "zunt: C:\\X: passed over\n");
}

TEST(Diagnostic, ShowsControlsAsPictures)
{
    // ESC and a line feed in a name, then a wide character.
    EXPECT_EQ(line_of([] { warnx("%s", "a\x1b" "b\n\xE6\x97\xA5"); }),
              "zunt: a\xE2\x90\x9B" "b\xE2\x90\x8A\xE6\x97\xA5\n");
}

TEST(Diagnostic, APrecisionCutsANameThatIsNoString)
{
    // As the search reports a name that holds a backslash.
    static const char name[] = {'a', '\\', 'b', 'X', 'X'};
    EXPECT_EQ(line_of([] { warnx("%s%.*s: passed over", "C:\\", 3, name); }),
              "zunt: C:\\a\\b: passed over\n");
}

TEST(Diagnostic, TheReasonIsShownAsDataToo)
{
    EXPECT_EQ(line_of([] {
                  fail("bad\rreason");
                  warn("x");
              }),
              "zunt: x: bad\xE2\x90\x8Dreason\n");
}

// A directory text as long as it may be, and a name below it, every byte
// of them shown as a stand-in of three.
TEST(Diagnostic, TheLongestPathIsWholeEvenInStandIns)
{
    static const std::string text(2047, '\xff'), name(255, '\xff');
    std::string shown;
    for (std::size_t i = 0; i < text.size() + name.size(); ++i)
        shown += "\uFFFD";
    shown.insert(3 * text.size(), "\\");
    EXPECT_EQ(line_of([] { warnx("%s\\%s: path too long, passed over", text.c_str(), name.c_str()); }),
              "zunt: " + shown + ": path too long, passed over\n");
}

// 6 + 4 + 2 columns on a terminal of 10: two rows.
TEST(Diagnostic, TakesTheRowsOfItsWidthInDisplayColumns)
{
    PtyRun run = run_on_pty(10, [] {
        warnx("%s", "a\x1b" "b\n\xE6\x97\xA5");
        text_info info;
        gettextinfo(&info);
        cprintf("%d", info.cury);
    });
    EXPECT_EQ(run.bytes.substr(run.bytes.size() - 3), "\r\n3");
}

}  // namespace
}  // namespace platform
