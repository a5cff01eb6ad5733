// Reading the drive settings from an environment.
#include "posix/drive_config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform::posix {
namespace {

struct SettingsCase {
    const char* label;
    // Entries as in environ, but without the closing null pointer, which the test adds.
    std::vector<const char*> env;
    const char* problem;  // nullptr when the settings are usable
    const char* c_root;   // what drive C: is then, or "" for none
    bool any;
};

// Lets a failure show the label instead of the struct's raw bytes. GoogleTest finds it by argument
// lookup, so it must stay in the namespace of SettingsCase.
void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.label; }

class ReadDriveSettings : public testing::TestWithParam<SettingsCase> {};

// For a case with a problem only the refusal and its exact text are compared; c_root and any are
// then not looked at.
TEST_P(ReadDriveSettings, TakesWhatIsUsableAndNamesTheFirstThatIsNot)
{
    const SettingsCase& c = GetParam();
    std::vector<const char*> env = c.env;
    env.push_back(nullptr);
    DriveSettings got;
    std::string problem;
    bool ok = read_drive_settings(env.data(), got, problem);
    if (c.problem != nullptr) {
        EXPECT_FALSE(ok);
        EXPECT_EQ(problem, c.problem);
        return;
    }
    EXPECT_TRUE(ok) << problem;
    // Roots are indexed by letter from A as 0, so C: is 2.
    EXPECT_EQ(got.roots[2], c.c_root);
    // Tells an environment with no drive from one that sets only another letter, as both leave C:
    // empty.
    EXPECT_EQ(got.any, c.any);
}

// In "None" the names merely resemble a setting: one has an S where the underscore belongs, one
// has an X in front, and both are ignored. A name that does begin with the prefix, in either case,
// must be right, and one bad entry refuses the whole environment even beside a good C:. The
// bracket is the character right after Z in ASCII, which tests the upper end of the range.
INSTANTIATE_TEST_SUITE_P(
    Environments, ReadDriveSettings,
    testing::Values(
        SettingsCase{"None", {"HOME=/root", "ZUNT_DRIVES=/x", "XZUNT_DRIVE_C=/x"}, nullptr, "",
                     false},
        SettingsCase{"OneDrive", {"PATH=/bin", "ZUNT_DRIVE_C=/srv/c"}, nullptr, "/srv/c", true},
        SettingsCase{"AnotherLetterOnly", {"ZUNT_DRIVE_Z=/z"}, nullptr, "", true},
        // As getenv, which takes the first entry of a name.
        SettingsCase{"TheFirstOfTwoOfOneName", {"ZUNT_DRIVE_C=/one", "ZUNT_DRIVE_C=/two"}, nullptr,
                     "/one", true},
        SettingsCase{"AnEntryWithoutAValue", {"ZUNT_DRIVE_C"},
                     "ZUNT_DRIVE_C: empty (a drive setting names a directory)", "", false},
        SettingsCase{"AnEmptyOneAfterAGoodOne", {"ZUNT_DRIVE_C=/c", "ZUNT_DRIVE_D="},
                     "ZUNT_DRIVE_D: empty (a drive setting names a directory)", "", false},
        SettingsCase{"ANameInLowerCase", {"ZUNT_DRIVE_C=/c", "zunt_drive_d=/d"},
                     "zunt_drive_d: not a drive setting (ZUNT_DRIVE_ and one letter A to Z)", "",
                     false},
        SettingsCase{"ALetterBeyondZ", {"ZUNT_DRIVE_[=/x"},
                     "ZUNT_DRIVE_[: not a drive setting (ZUNT_DRIVE_ and one letter A to Z)", "",
                     false}),
    [](const testing::TestParamInfo<SettingsCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace platform::posix
