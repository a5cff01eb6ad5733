// The console on a real pseudo-terminal, and on standard error when there
// is no terminal: each case runs in a child (console_child.h), and the
// parent reads what reached the terminal or the file.
#include "platform/console.h"

#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/ioctl.h>

#include "console_child.h"
#include "platform/diag.h"
#include "platform/output.h"

namespace platform {
namespace {

// The size test comes first because a shorter string would make the subtraction wrap round and
// compare throw.
bool ends_with(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

class BreakTest : public testing::TestWithParam<int> {};

// The child must die of the signal itself, which status_of reports as 100 + signal; a handler that
// merely exited would give a plain exit status. The reset sequence has to be written before that
// death.
TEST_P(BreakTest, LeavesTheTerminalInItsOwnColours)
{
    int sig = GetParam();
    PtyRun run = run_on_pty(80, [sig] {
        textcolor(13);
        cprintf("magenta");
        ::raise(sig);
    });
    EXPECT_EQ(run.status, 100 + sig);
    EXPECT_EQ(run.bytes, "\x1b[0;95mmagenta\x1b[0m");
}

INSTANTIATE_TEST_SUITE_P(Signals, BreakTest, testing::Values(SIGINT, SIGTERM, SIGHUP));

// No colour sequence was sent, so there is nothing to undo and a reset here would be a stray
// write.
TEST(Console, ABreakInTheStartColoursWritesNothingMore)
{
    PtyRun run = run_on_pty(80, [] {
        cprintf("plain");
        ::raise(SIGINT);
    });
    EXPECT_EQ(run.bytes, "plain");
}

TEST(Console, ExitPutsTheColoursBack)
{
    PtyRun run = run_on_pty(80, [] {
        // PC colours hold blue in bit 0 and red in bit 2, the reverse of the terminal's order: 14
        // is bright (8) plus red and green (6), which becomes 93.
        textcolor(14);
        cprintf("y");
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.bytes, "\x1b[0;93my\x1b[0m");
}

TEST(Console, FollowsAResizeDuringTheRun)
{
    PtyRun run = run_on_pty(80, [] {
        cprintf("0123456789ab");
        struct winsize ws = {};
        // The first text fitted in 80 columns. After the change the same twelve characters fill a
        // row of 10, so a break follows the 9 and "ab" lands on the next row.
        ws.ws_col = 10;
        ws.ws_row = 25;
        ::ioctl(0, TIOCSWINSZ, &ws);  // the kernel signals the change
        cprintf("\r0123456789ab");
    });
    EXPECT_EQ(run.bytes, "0123456789ab\r0123456789\r\nab");
}

TEST(Console, ALineBreakOnStandardOutputMovesTheConsolesCursor)
{
    PtyRun run = run_on_pty(80, [] {
        cprintf("abc");
        // This break takes the cursor to the first column. If the console still believed it was in
        // column 4, the next line feed would add a sequence that moves three columns right.
        platform::printf("\n");
        cprintf("\nx");  // at the first column: nothing to keep
    });
    EXPECT_EQ(run.bytes, "abc\r\n\r\nx");
}

TEST(Console, ADiagnosticStartsOnARowOfItsOwnAndKeepsTheLayout)
{
    PtyRun run = run_on_pty(20, [] {
        cprintf("abc");
        warnx("%s", "a long diagnostic of thirty");  // 33 columns: two rows
        text_info info;
        gettextinfo(&info);
        cprintf("row %d col %d", info.cury, info.curx);
    });
    // "abc" is on row 1 and the diagnostic takes rows 2 and 3, which leaves the cursor at row 4,
    // column 1. The terminal wraps the long line by itself, so no break shows at column 20.
    EXPECT_EQ(run.bytes, "abc\r\nzunt: a long diagnostic of thirty\r\nrow 4 col 1");
}

TEST(Console, ADiagnosticIsInTheTerminalsOwnColours)
{
    PtyRun run = run_on_pty(80, [] {
        textcolor(14);
        cprintf("yellow");
        // The terminal is still yellow at this point, so the diagnostic must send the reset
        // itself. It must also leave the console knowing that, or the later "y" would come out
        // without its colour sequence.
        textattr(0x07);  // not shown until the next console text
        warnx("plain");
        textcolor(14);
        cprintf("y");
    });
    EXPECT_EQ(run.bytes, "\x1b[0;93myellow\r\n\x1b[0mzunt: plain\r\n\x1b[0;93my\x1b[0m");
}

TEST(Console, TextInfoTellsTheTerminalsSize)
{
    PtyRun run = run_on_pty(132, [] {
        text_info info;
        gettextinfo(&info);
        // The height is run_on_pty's default of 25, 7 is the attribute at the start, and columns
        // count from 1.
        cprintf("%d %d %d %d %d", info.screenwidth, info.screenheight, info.winright,
                info.normattr, info.curx);
    });
    EXPECT_EQ(run.bytes, "132 25 132 7 1");
}

TEST(Console, NamesNeverReachTheTerminalAsControls)
{
    PtyRun run = run_on_pty(80, [] {
        // The text goes in as a %s argument because line breaks in the format do act as controls.
        // The literal is split before "31m" so that the 3 and 1 are not read as more hex digits of
        // \x9b. The whole takes far fewer than 80 columns, so no wrap can add a carriage return of
        // its own.
        cprintf("%s", "\x1b]0;title\x07\x1b[2J\xc2\x9b" "31m\r\n");
    });
    EXPECT_EQ(run.bytes.find('\x1b'), std::string::npos);
    EXPECT_EQ(run.bytes.find('\x07'), std::string::npos);
    EXPECT_EQ(run.bytes.find('\r'), std::string::npos);
    EXPECT_TRUE(ends_with(run.bytes, "31m\u240d\u240a"));
}

// What the console's text becomes on a terminal of 10 columns and 4 rows,
// and on a file: the PC's cursor rules, kept with cursor sequences or
// blanks, and colours only where there are sequences.
struct Bytes {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    // True runs the body on the small terminal, false on standard error in a file.
    bool terminal;
    std::function<void()> body;
    std::string expected;
};

class ConsoleBytes : public testing::TestWithParam<Bytes> {};

TEST_P(ConsoleBytes, AreAsThePcWouldShow)
{
    const Bytes& c = GetParam();
    std::string got = c.terminal ? run_on_pty(10, c.body, 4).bytes : run_without_terminal(c.body).err;
    EXPECT_EQ(got, c.expected);
}

// Rows end as soon as column 10 is written. In the padding case, 8 digits and 2 of the 4 blanks
// fill the row, and the other 2 blanks precede the bar on the next. The wide character needs two
// columns where one is left, so a blank fills that one first.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleBytes,
    testing::Values(
        Bytes{"LineFeedKeepsTheColumn", true, [] { cprintf("abc\nd"); }, "abc\r\n\x1b[3Cd"},
        Bytes{"LineFeedKeepsTheColumnWithBlanksInAFile", false, [] { cprintf("abc\nd"); },
              "abc\n   d"},
        Bytes{"LineFeedAtTheFirstColumnOnlyMovesDown", true, [] { cprintf("\nx"); }, "\r\nx"},
        Bytes{"CarriageReturnGoesToTheFirstColumn", true, [] { cprintf("abc\rd"); }, "abc\rd"},
        Bytes{"WritingTheLastColumnEndsTheRowAtOnce", true, [] { cprintf("0123456789"); },
              "0123456789\r\n"},
        Bytes{"LongTextWrapsAtTheEdge", true, [] { cprintf("0123456789abc"); },
              "0123456789\r\nabc"},
        Bytes{"AWideCharacterThatDoesNotFitStartsTheNextRow", true,
              [] { cprintf("012345678\u6587"); }, "012345678 \r\n\u6587"},
        Bytes{"DataIsNeverControl", true, [] { cprintf("%s", "a\nb\x1b"); }, "a\u240ab\u241b"},
        Bytes{"PaddingWrapsLikeText", true, [] { cprintf("12345678%-4s|", ""); },
              "12345678  \r\n  |"},
        Bytes{"ColoursChangeOnlyWhenTheAttributeDoes", true,
              [] {
                  textattr(0x0D);
                  cprintf("a");
                  cprintf("b");
                  // Back to the start attribute, which is sent as a bare reset; nothing is then
                  // left for exit to undo.
                  textattr(0x07);
                  cprintf("c");
              },
              "\x1b[0;95mab\x1b[0mc"},
        Bytes{"ScrolledInRowsTakeTheCurrentBackground", true,
              [] {
                  // Background 4 is the PC's red, sent as 41, and foreground 7 needs no code. The
                  // colour must go out before the line feed, since a row that scrolls in takes the
                  // background current at that moment.
                  textattr(0x47);
                  cprintf("\n");
              },
              "\x1b[0;41m\r\n\x1b[0m"},
        Bytes{"AFileGetsNoColours", false,
              [] {
                  textattr(0x0D);
                  cprintf("a");
              },
              "a"},
        Bytes{"RowsStopAtTheBottomWhereTheScreenScrolls", true,
              [] {
                  // Five line feeds from row 1 of 4: three reach the bottom and two scroll, so the
                  // row stays 4 although all five breaks are written.
                  cprintf("\n\n\n\n\n");
                  text_info info;
                  gettextinfo(&info);
                  cprintf("%d", info.cury);
              },
              "\r\n\r\n\r\n\r\n\r\n4"}),
    [](const testing::TestParamInfo<Bytes>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform
