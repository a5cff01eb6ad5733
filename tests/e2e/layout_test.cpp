// Where report lines land: one per row with standard output on the
// terminal, running on from one another when standard output goes to a
// file, and what a line of exactly the screen's width leaves behind, at
// 80 columns and at sizes either side.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "checks.h"
#include "program_screen.h"
#include "screen_model.h"
#include "tmux_pane.h"
#include "zunt_text.h"

namespace e2e {
namespace {

TEST(ReportLines, OnePerRowInTheTerminalsOwnColours)
{
    TempDrive drive;
    drive.file("FOO.BAK");
    drive.file("WORK/FOO.BAK");

    Pane pane = run_zunt(drive);
    SCOPED_TRACE(pane.dump());

    EXPECT_EQ(pane.status, 0);
    EXPECT_EQ(pane.row(2), banner_row());
    EXPECT_FALSE(pane.row(3).empty());
    EXPECT_TRUE(blank_rows(pane, 4, 4));
    // The name's field is padded to 12 columns with blanks.
    EXPECT_EQ(pane.raw_row(5), "DELETED ===> C:\\\\FOO.BAK     ");
    EXPECT_EQ(pane.raw_row(6), "DELETED ===> C:\\WORK\\FOO.BAK     ");
    EXPECT_TRUE(plain_row(pane, 5));
    EXPECT_TRUE(plain_row(pane, 6));
    EXPECT_TRUE(blank_rows(pane, 7, 25));
    EXPECT_FALSE(drive.exists("FOO.BAK"));
    EXPECT_FALSE(drive.exists("WORK/FOO.BAK"));
}

class FullWidth : public ::testing::TestWithParam<Size> {};

// A line of exactly the screen's width puts the cursor on the next row by
// itself; the line break after it then leaves that row empty.
TEST_P(FullWidth, LineOfTheFullWidthIsFollowedByAnEmptyRow)
{
    const Size size = GetParam();
    const int w = size.width;
    TempDrive drive;
    const std::string name = "ABCDEFGH.BAK";  // fills the 12 columns
    // "DELETED ===> C:\" + directory + "\" + name takes 29 columns more
    // than the directory's name.
    const std::string short_dir(static_cast<std::size_t>(w - 30), 'D'),
        exact_dir(static_cast<std::size_t>(w - 29), 'E'),
        long_dir(static_cast<std::size_t>(w - 28), 'F');
    for (const std::string& d : {short_dir, exact_dir, long_dir})
        drive.file(d + "/" + name);
    const std::string line_short = deleted("C:\\" + short_dir, name);
    const std::string line_exact = deleted("C:\\" + exact_dir, name);
    const std::string line_long = deleted("C:\\" + long_dir, name);
    ASSERT_EQ(static_cast<int>(line_short.size()), w - 1);
    ASSERT_EQ(static_cast<int>(line_exact.size()), w);
    ASSERT_EQ(static_cast<int>(line_long.size()), w + 1);

    Pane pane = run_zunt(drive, RunOptions().sized(size));
    SCOPED_TRACE(pane.dump());

    // The banner's first row takes two rows on a screen narrower than it.
    const int first = w < static_cast<int>(banner_row().size()) ? 6 : 5;
    EXPECT_EQ(pane.status, 0);
    EXPECT_EQ(pane.row(first), line_short);
    EXPECT_EQ(pane.row(first + 1), line_exact);
    EXPECT_EQ(pane.row(first + 2), "");
    EXPECT_EQ(pane.row(first + 3), line_long.substr(0, static_cast<std::size_t>(w)));
    EXPECT_EQ(pane.row(first + 4), line_long.substr(static_cast<std::size_t>(w)));
    EXPECT_TRUE(blank_rows(pane, first + 5, size.height));
}

INSTANTIATE_TEST_SUITE_P(Sizes, FullWidth, ::testing::ValuesIn(screen_sizes),
                         [](const ::testing::TestParamInfo<Size>& info) {
                             return size_name(info.param);
                         });

struct Removal {
    std::string file;  // relative to the root
    std::string dir;   // its directory text
    std::string name;
};

struct FlowCase {
    const char* label;
    bool redirect_stdout;
    std::vector<Removal> removals;  // in the order they are reported
    friend void PrintTo(const FlowCase& c, std::ostream* os) { *os << c.label; }
};

class Flow : public ::testing::TestWithParam<std::tuple<FlowCase, Size>> {};

// The text the shell prints once the program has ended.
constexpr std::string_view after = "END";

// The screen built from the console's rules and the program's text:
// standard output's CR LFs move the cursor only when they reach the
// screen.
ScreenModel expected_screen(const FlowCase& c, Size size)
{
    ScreenModel m(size.width, size.height);
    write_banner(m, !c.redirect_stdout);
    for (const Removal& r : c.removals)
        write_report_line(m, deleted(r.dir, r.name), !c.redirect_stdout);
    write_closing(m, !c.removals.empty());
    m.text(after);
    return m;
}

// Text and colours, cell by cell: the banner in its colours wherever it
// wraps, the report and the shell's text after the program in the
// terminal's own.
TEST_P(Flow, ScreenFollowsTheConsoleRules)
{
    const auto& [c, size] = GetParam();
    ASSERT_FALSE(attribution().empty());

    TempDrive drive;
    drive.file("keep.txt");
    for (const Removal& r : c.removals)
        drive.file(r.file);

    Pane pane = run_zunt(drive, RunOptions()
                                    .stdout_to_file(c.redirect_stdout)
                                    .sized(size)
                                    .then_printing(std::string(after)));
    SCOPED_TRACE(pane.dump());

    EXPECT_EQ(pane.status, 0);
    EXPECT_TRUE(shows(pane, expected_screen(c, size)));

    if (c.redirect_stdout) {
        std::string crlfs;
        for (std::size_t i = 0; i < 3 + c.removals.size(); ++i)
            crlfs += "\r\n";
        EXPECT_EQ(pane.stdout_bytes, crlfs);
    }
    for (const Removal& r : c.removals)
        EXPECT_FALSE(drive.exists(r.file)) << r.file;
    EXPECT_TRUE(drive.exists("keep.txt"));
}

const std::vector<Removal> three_removals = {
    {"A.BAK", "C:\\", "A.BAK"},
    {"WORK/B.TMP", "C:\\WORK", "B.TMP"},
    {"WORK/SUB/C.OLD", "C:\\WORK\\SUB", "C.OLD"},
};

INSTANTIATE_TEST_SUITE_P(
    Output, Flow,
    ::testing::Combine(
        ::testing::Values(FlowCase{"NothingMatchesStdoutOnTerminal", false, {}},
                          FlowCase{"NothingMatchesStdoutRedirected", true, {}},
                          FlowCase{"RemovalsStdoutOnTerminal", false, three_removals},
                          FlowCase{"RemovalsStdoutRedirected", true, three_removals}),
        ::testing::ValuesIn(screen_sizes)),
    [](const ::testing::TestParamInfo<std::tuple<FlowCase, Size>>& info) {
        return std::string(std::get<0>(info.param).label) + "_" +
               size_name(std::get<1>(info.param));
    });

}  // namespace
}  // namespace e2e
