/*
 * Checks directory paths as text alone, with no directory on disk involved. A text is parsed into
 * a drive and names, resolved against a current directory given as a list of names, and a list of
 * names is formatted back into text.
 */
#include "common/dir_text.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

struct ResolveCase {
    const char* text;
    DirNames cwd;
    int drive;                       // -1: none named
    std::optional<DirNames> result;  // nothing: invalid or above the root
};

class ResolveTest : public testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveTest, Resolves)
{
    const ResolveCase& c = GetParam();
    std::optional<PathText> parsed = parse_path_text(c.text);
    std::optional<DirNames> got;
    // A text can be refused by either step, and got is empty both ways, so the table does not tell
    // which one refused it. The drive is compared just for texts that parse.
    if (parsed) {
        EXPECT_EQ(parsed->drive, c.drive) << c.text;
        got = resolve_path(c.cwd, *parsed);
    }
    EXPECT_EQ(got, c.result) << c.text;
}

// Drives count from 0 for A, so C is 2 in either letter case. D: names a drive but no root, so it
// resolves to the current names unchanged.
INSTANTIATE_TEST_SUITE_P(Table, ResolveTest, testing::Values(
    ResolveCase{"C:\\", {"A"}, 2, DirNames{}},
    ResolveCase{"c:\\WORK\\SUB", {}, 2, DirNames{"WORK", "SUB"}},
    ResolveCase{"C:\\WORK\\", {}, 2, DirNames{"WORK"}},
    ResolveCase{"C:/WORK/SUB", {}, 2, DirNames{"WORK", "SUB"}},
    ResolveCase{"\\WORK", {"A", "B"}, -1, DirNames{"WORK"}},
    ResolveCase{"..", {"A", "B"}, -1, DirNames{"A"}},
    ResolveCase{"..\\C", {"A", "B"}, -1, DirNames{"A", "C"}},
    ResolveCase{".", {"A"}, -1, DirNames{"A"}},
    ResolveCase{"SUB", {"A"}, -1, DirNames{"A", "SUB"}},
    ResolveCase{"D:", {"A"}, 3, DirNames{"A"}},
    ResolveCase{"C:\\a b\\.x", {}, 2, DirNames{"a b", ".x"}},
    // Climbing above the root, empty names and odd drives are refused.
    ResolveCase{"..", {}, -1, std::nullopt},
    ResolveCase{"C:\\..", {}, 2, std::nullopt},
    ResolveCase{"C:\\\\", {}, 2, std::nullopt},
    ResolveCase{"C:\\A\\\\B", {}, 2, std::nullopt},
    ResolveCase{"", {}, -1, std::nullopt},
    ResolveCase{"1:\\", {}, -1, std::nullopt}));

TEST(FormatDirText, RootHasItsBackslashAndOthersNone)
{
    EXPECT_EQ(format_dir_text(2, {}), "C:\\");
    EXPECT_EQ(format_dir_text(2, {"WORK"}), "C:\\WORK");
    EXPECT_EQ(format_dir_text(0, {"a", "Mixed Case", "c"}), "A:\\a\\Mixed Case\\c");
}

}  // namespace
}  // namespace platform
