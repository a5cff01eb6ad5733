// The banner, the closing line, their colours, and what changes them.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "checks.h"
#include "tmux_pane.h"
#include "zunt_text.h"

namespace e2e {
namespace {

// A drive with files and directories of which none matches.
void fill_without_matches(TempDrive& drive)
{
    drive.file("notes.txt");
    drive.file("WORK/main.c");
    drive.file("WORK/a.bakup");
    drive.dir("EMPTY");
}

TEST(Banner, DriveWithoutMatchesShowsBannerAndNoFileDeleted)
{
    TempDrive drive;
    fill_without_matches(drive);
    const auto before = drive.tree();

    Pane pane = run_zunt(drive, RunOptions().then_printing("END"));
    SCOPED_TRACE(pane.dump());

    EXPECT_EQ(pane.status, 0);
    EXPECT_EQ(pane.row(1), "");
    EXPECT_EQ(pane.row(2), banner_row());
    EXPECT_EQ(pane.row(2).size(), 71u);
    EXPECT_TRUE(shown_in(pane, 2, 1, 18, light_magenta));
    EXPECT_TRUE(shown_in(pane, 2, 19, 21, white));
    EXPECT_TRUE(shown_in(pane, 2, 22, 71, light_green));

    // The attribution: one row of yellow text.
    const std::string attribution = pane.row(3);
    EXPECT_FALSE(attribution.empty());
    EXPECT_LE(attribution.size(), 80u);
    EXPECT_TRUE(shown_in(pane, 3, 1, static_cast<int>(attribution.size()), yellow));

    EXPECT_TRUE(blank_rows(pane, 4, 5));
    EXPECT_EQ(pane.row(6), nothing_deleted);
    EXPECT_TRUE(shown_in(pane, 6, 1, static_cast<int>(nothing_deleted.size()), light_cyan));

    // The closing line feed keeps the column; what follows the program
    // is in the terminal's own colours again.
    EXPECT_EQ(pane.row(7), std::string(nothing_deleted.size(), ' ') + "END");
    EXPECT_TRUE(plain_row(pane, 7));
    EXPECT_TRUE(blank_rows(pane, 8, 25));

    EXPECT_EQ(drive.tree(), before);
}

// A drive to compare runs on: matches in the root and below.
void fill_with_matches(TempDrive& drive)
{
    drive.file("FOO.BAK");
    drive.file("keep.txt");
    drive.file("WORK/x.tmp");
    drive.file("WORK/SUB/y.old");
}

struct ArgsCase {
    const char* label;
    std::vector<std::string> args;
    friend void PrintTo(const ArgsCase& c, std::ostream* os) { *os << c.label; }
};

class Arguments : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(Arguments, ChangeNothing)
{
    TempDrive plain_drive, argued_drive;
    fill_with_matches(plain_drive);
    fill_with_matches(argued_drive);

    Pane plain = run_zunt(plain_drive);
    Pane argued = run_zunt(argued_drive, RunOptions().with_args(GetParam().args));
    SCOPED_TRACE("without arguments: " + plain.dump() + "with arguments: " + argued.dump());

    EXPECT_EQ(argued.status, plain.status);
    EXPECT_EQ(argued.rows, plain.rows);
    EXPECT_EQ(argued.escaped, plain.escaped);
    EXPECT_EQ(argued_drive.tree(), plain_drive.tree());
    EXPECT_EQ(argued_drive.tree(), (std::vector<std::string>{"WORK/", "WORK/SUB/", "keep.txt"}));
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, Arguments,
    ::testing::Values(ArgsCase{"HelpAndWord", {"-h", "foo"}}, ArgsCase{"SlashQuery", {"/?"}},
                      ArgsCase{"LongHelp", {"--help"}},
                      ArgsCase{"DirectoryAndPattern", {"C:\\WORK", "*.txt"}}),
    [](const ::testing::TestParamInfo<ArgsCase>& info) { return std::string(info.param.label); });

struct ColourCase {
    const char* label;
    std::vector<std::string> set_env;
    std::vector<std::string> unset_env;
    bool redirect_stdout;
    Size size = {80, 25};
    friend void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.label; }
};

class Colour : public ::testing::TestWithParam<ColourCase> {};

// Compared with a run in colour on an identical drive: the same text in
// the same places, and not one escape sequence.
TEST_P(Colour, OffWhenTheTerminalCannotShowThem)
{
    const ColourCase& c = GetParam();
    TempDrive reference_drive, drive;
    fill_without_matches(reference_drive);
    fill_without_matches(drive);

    Pane reference =
        run_zunt(reference_drive, RunOptions().stdout_to_file(c.redirect_stdout).sized(c.size));
    Pane pane = run_zunt(drive, RunOptions()
                                    .stdout_to_file(c.redirect_stdout)
                                    .sized(c.size)
                                    .with_env(c.set_env)
                                    .without_env(c.unset_env));
    SCOPED_TRACE("in colour: " + reference.dump() + c.label + ": " + pane.dump());

    EXPECT_EQ(pane.status, 0);
    for (int r = 1; r <= pane.height; ++r)
        EXPECT_EQ(pane.row(r), reference.row(r)) << "row " << r;
    EXPECT_EQ(pane.escaped.find('\x1b'), std::string::npos)
        << "escape sequences in: " << pane.escaped;
    // The reference is in colour; otherwise the comparison proves nothing.
    EXPECT_TRUE(shown_in(reference, 2, 1, 1, light_magenta));
}

INSTANTIATE_TEST_SUITE_P(
    Settings, Colour,
    ::testing::Values(
        ColourCase{"NO_COLOR=1", {"NO_COLOR=1"}, {}, false},
        ColourCase{"NO_COLOR=1, stdout redirected", {"NO_COLOR=1"}, {}, true},
        ColourCase{"TERM=dumb", {"TERM=dumb"}, {}, false},
        ColourCase{"TERM=dumb, stdout redirected", {"TERM=dumb"}, {}, true},
        ColourCase{"TERM unset", {}, {"TERM"}, false},
        ColourCase{"TERM empty", {"TERM="}, {}, false},
        // Without cursor sequences the column kept by a line feed is made
        // of blanks, also where the banner wraps and after a long row.
        ColourCase{"NO_COLOR=1 at 60x20, stdout redirected", {"NO_COLOR=1"}, {}, true, {60, 20}},
        ColourCase{"TERM=dumb at 132x40, stdout redirected", {"TERM=dumb"}, {}, true, {132, 40}}),
    [](const ::testing::TestParamInfo<ColourCase>& info) {
        std::string name;
        for (const char* p = info.param.label; *p != '\0'; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p)))
                name += *p;
        return name;
    });

}  // namespace
}  // namespace e2e
