// Drive settings that cannot be used: nothing is removed, nothing else is
// written, and the exit status is 2. Mishandled, an empty or misspelt
// setting is taken for none, and the sweep takes the whole filesystem
// it was started on: these run confined to a tmpfs (confined.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "confined.h"
#include "tmux_pane.h"

namespace e2e {
namespace {

// Bait on the tmpfs, which is what an unconfigured sweep would take for
// drive C:, and in "C", which the good settings name.
void fill_with_bait(const std::string& top)
{
    for (const char* rel :
         {"top.bak", "start/here.tmp", "C/c.old", "C/sub/deep.bak", "C/keep.txt"})
        make_file(top + "/" + rel);
}

const std::vector<std::string> bait_tree = {
    "C/", "C/c.old", "C/keep.txt", "C/sub/", "C/sub/deep.bak",
    "start/", "start/here.tmp", "top.bak",
};

struct SettingCase {
    const char* label;
    std::vector<std::string> env;  // "@" stands for the tmpfs
    const char* line;              // the one line on standard error
    friend void PrintTo(const SettingCase& c, std::ostream* os) { *os << c.label; }
};

class UnusableSetting : public ::testing::TestWithParam<SettingCase> {};

TEST_P(UnusableSetting, RemovesNothingAndSaysWhyInOneLine)
{
    const SettingCase& c = GetParam();
    ConfinedRun run = run_confined(fill_with_bait, "start", c.env);
    if (!run.skipped.empty())
        GTEST_SKIP() << run.skipped;
    std::string line = c.line;
    for (std::size_t at; (at = line.find('@')) != std::string::npos;)
        line.replace(at, 1, run.top);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.tree, bait_tree);
    EXPECT_EQ(run.out, "") << "standard output got the banner's line breaks";
    EXPECT_EQ(run.err, line + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Settings, UnusableSetting,
    ::testing::Values(
        SettingCase{"EmptyC", {"ZUNT_DRIVE_C="},
                    "zunt: ZUNT_DRIVE_C: empty (a drive setting names a directory)"},
        SettingCase{"EmptyBesideAGoodOne", {"ZUNT_DRIVE_C=@/C", "ZUNT_DRIVE_D="},
                    "zunt: ZUNT_DRIVE_D: empty (a drive setting names a directory)"},
        SettingCase{"LowerCaseLetter", {"ZUNT_DRIVE_c=@/C"},
                    "zunt: ZUNT_DRIVE_c: not a drive setting (ZUNT_DRIVE_ and one letter A to Z)"},
        SettingCase{"TwoLetters", {"ZUNT_DRIVE_CC=@/C"},
                    "zunt: ZUNT_DRIVE_CC: not a drive setting (ZUNT_DRIVE_ and one letter A to Z)"},
        SettingCase{"NoLetter", {"ZUNT_DRIVE_=@/C"},
                    "zunt: ZUNT_DRIVE_: not a drive setting (ZUNT_DRIVE_ and one letter A to Z)"},
        // A name in another letter case is refused too: taken for no
        // setting, it would make the whole filesystem the drive.
        SettingCase{"LowerCaseName", {"zunt_drive_c=@/C"},
                    "zunt: zunt_drive_c: not a drive setting (ZUNT_DRIVE_ and one letter A to Z)"},
        SettingCase{"MixedCaseNameBesideAGoodOne", {"ZUNT_DRIVE_C=@/C", "Zunt_Drive_D=@/C"},
                    "zunt: Zunt_Drive_D: not a drive setting (ZUNT_DRIVE_ and one letter A to Z)"},
        SettingCase{"ADigitBesideAGoodOne", {"ZUNT_DRIVE_C=@/C", "ZUNT_DRIVE_1=@/C"},
                    "zunt: ZUNT_DRIVE_1: not a drive setting (ZUNT_DRIVE_ and one letter A to Z)"},
        // Checked before the banner, like the names.
        SettingCase{"ADirectoryThatNeverExisted", {"ZUNT_DRIVE_C=@/C", "ZUNT_DRIVE_D=@/none"},
                    "zunt: ZUNT_DRIVE_D=@/none: no such directory"}),
    [](const ::testing::TestParamInfo<SettingCase>& info) {
        return std::string(info.param.label);
    });

// With no setting, the drive is the filesystem of the working
// directory; one that was removed can still be opened, and taken for the
// whole drive it would be swept as one, and its read reported as success.
TEST(WorkingDirectory, RemovedWithNoSettingIsRefusedInOneLine)
{
    ConfinedRun run = run_confined(
        [](const std::string& top) {
            fill_with_bait(top);
            make_dir(top + "/gone");
        },
        "gone", {}, StartDir::removed);
    if (!run.skipped.empty())
        GTEST_SKIP() << run.skipped;
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.tree, bait_tree);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "zunt: the working directory: no longer there\n");
}

}  // namespace
}  // namespace e2e
