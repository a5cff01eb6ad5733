// Where report lines land: one per row with standard output on the
// terminal, running on from one another when standard output goes to a
// file, and what a line of exactly the screen's width leaves behind.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "checks.h"
#include "screen_model.h"
#include "temp_drive.h"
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

// A line of exactly 80 columns puts the cursor on the next row by
// itself; the line break after it then leaves that row empty.
TEST(ReportLines, LineOfTheFullWidthIsFollowedByAnEmptyRow)
{
    TempDrive drive;
    const std::string name = "ABCDEFGH.BAK";  // fills the 12 columns
    const std::string d79(50, 'D'), d80(51, 'E'), d81(52, 'F');
    for (const std::string& d : {d79, d80, d81})
        drive.file(d + "/" + name);
    const std::string line79 = deleted("C:\\" + d79, name);
    const std::string line80 = deleted("C:\\" + d80, name);
    const std::string line81 = deleted("C:\\" + d81, name);
    ASSERT_EQ(line79.size(), 79u);
    ASSERT_EQ(line80.size(), 80u);
    ASSERT_EQ(line81.size(), 81u);

    Pane pane = run_zunt(drive);
    SCOPED_TRACE(pane.dump());

    EXPECT_EQ(pane.status, 0);
    EXPECT_EQ(pane.row(5), line79);
    EXPECT_EQ(pane.row(6), line80);
    EXPECT_EQ(pane.row(7), "");
    EXPECT_EQ(pane.row(8), line81.substr(0, 80));
    EXPECT_EQ(pane.row(9), line81.substr(80));
    EXPECT_TRUE(blank_rows(pane, 10, 25));
}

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

class Flow : public ::testing::TestWithParam<FlowCase> {};

// The screen built from the console's rules and the program's text:
// standard output's CR LFs move the cursor only when they reach the
// screen.
ScreenModel expected_screen(const std::string& attribution, const FlowCase& c)
{
    ScreenModel m;
    auto stdout_crlf = [&] {
        if (!c.redirect_stdout)
            m.crlf();
    };
    m.text("\n");
    m.text(title);
    m.text(separator);
    m.text(what);
    stdout_crlf();
    m.text(attribution);
    stdout_crlf();
    stdout_crlf();
    for (const Removal& r : c.removals) {
        m.text(deleted(r.dir, r.name));
        stdout_crlf();
    }
    if (c.removals.empty()) {
        m.text("\n");
        m.text(nothing_deleted);
    }
    m.text("\n");
    return m;
}

TEST_P(Flow, ScreenFollowsTheConsoleRules)
{
    const FlowCase& c = GetParam();

    // The attribution's text is whatever the program shows on row 3.
    TempDrive empty;
    const std::string attribution = run_zunt(empty).row(3);
    ASSERT_FALSE(attribution.empty());

    TempDrive drive;
    drive.file("keep.txt");
    for (const Removal& r : c.removals)
        drive.file(r.file);

    Pane pane = run_zunt(drive, RunOptions().stdout_to_file(c.redirect_stdout));
    SCOPED_TRACE(pane.dump());

    EXPECT_EQ(pane.status, 0);
    const ScreenModel want = expected_screen(attribution, c);
    for (int r = 1; r <= want.height(); ++r)
        EXPECT_EQ(pane.row(r), want.row(r)) << "row " << r;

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
    ::testing::Values(FlowCase{"NothingMatchesStdoutRedirected", true, {}},
                      FlowCase{"RemovalsStdoutOnTerminal", false, three_removals},
                      FlowCase{"RemovalsStdoutRedirected", true, three_removals}),
    [](const ::testing::TestParamInfo<FlowCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace e2e
