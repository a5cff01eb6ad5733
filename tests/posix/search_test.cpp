/*
 * Runs wildcard searches and removals against a real temporary directory tree standing in for
 * drive C, and compares the exact names and attribute values that come back. SearchTest builds the
 * tree afresh for each test, and search() drives one findfirst/findnext sequence to its end and
 * collects the entries. The failure tests swap a function in posix::sys, which is shared by the
 * whole process, and put real_syscalls back before they check anything. Trouble flags are shared
 * too, so tests that provoke trouble clear them at the end.
 */
#include "platform/search.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "common/wildcard.h"
#include "platform/diag.h"
#include "platform/drive.h"
#include "platform/remove.h"
#include "posix/errors.h"
#include "common/search_state.h"
#include "posix/syscalls.h"
#include "temp_tree.h"

namespace platform {
namespace {

using testing_support::DriveScope;
using testing_support::TempTree;

struct Found {
    std::string name;
    int attrib;
    bool operator==(const Found&) const = default;
};

// GoogleTest prints values through this when a comparison fails, so a read-only file shows as
// ro.bak/0x21 instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Found& f)
{
    return os << f.name << "/0x" << std::hex << f.attrib;
}

std::vector<Found> search(const char* pattern, int mask)
{
    std::vector<Found> found;
    ffblk blk;
    // Zero means an entry was filled in. A search that fails at once and one that finds nothing
    // both give an empty list, so a test that cares about the difference must call findfirst
    // itself.
    for (int done = findfirst(pattern, &blk, mask); done == 0; done = findnext(&blk))
        found.push_back({blk.ff_name, static_cast<unsigned char>(blk.ff_attrib)});
    return found;
}

class SearchTest : public testing::Test {
protected:
    void SetUp() override
    {
        tree.file("B.bak");
        tree.file("a.bak", 0644, "12345");
        tree.file(".h.bak");
        tree.file("ro.bak", 0444);
        tree.file("a.bakup");
        tree.dir("OLD.BAK");
        tree.dir(".hid");
        tree.dir("sub");
        tree.file("sub/s1.bak");
        tree.file("sub/s2.bak");
        // The link leads to a directory, yet the tests expect it to be listed and removed as a
        // plain file.
        tree.symlink(tree.at("sub"), "dirlink.bak");
        // A pipe matches *.bak by name but must appear in no result.
        tree.fifo("pipe.bak");
    }
    TempTree tree;
    // Declared after tree because it is built from the tree's path; it is also torn down first,
    // while the directory still exists.
    DriveScope drive{tree.path()};
};

TEST_F(SearchTest, DeletionMaskSeesFilesOfEveryKindInByteOrder)
{
    // Upper case sorts before lower case, so B.bak (0x42) precedes a.bak (0x61). The mask 0x2F
    // lacks 0x10, which keeps directories out.
    std::vector<Found> want = {
        {".h.bak", 0x22}, {"B.bak", 0x20}, {"a.bak", 0x20}, {"dirlink.bak", 0x20}, {"ro.bak", 0x21},
    };
    EXPECT_EQ(search("*.bak", 0x2F), want);
}

TEST_F(SearchTest, DescentMaskSeesDirectoriesButNoDotEntriesInTheRoot)
{
    // A search that admits directories does not look at each file, so
    // ro.bak shows no read-only bit here.
    std::vector<Found> want = {
        {".h.bak", 0x22}, {".hid", 0x12},     {"B.bak", 0x20}, {"OLD.BAK", 0x10}, {"a.bak", 0x20},
        {"a.bakup", 0x20}, {"dirlink.bak", 0x20}, {"ro.bak", 0x20}, {"sub", 0x10},
    };
    EXPECT_EQ(search("*.*", 0x16), want);
}

TEST_F(SearchTest, SubdirectoriesListTheirDotEntries)
{
    ASSERT_EQ(platform::chdir("C:\\sub"), 0);
    std::vector<Found> want = {{".", 0x12}, {"..", 0x12}, {"s1.bak", 0x20}, {"s2.bak", 0x20}};
    EXPECT_EQ(search("*.*", 0x16), want);
}

TEST_F(SearchTest, WithoutMaskBitsHiddenFilesAndDirectoriesStayOut)
{
    // The read-only file is still returned, with its bit set, although the mask does not ask for
    // 0x01; only hidden entries and directories need their bit.
    std::vector<Found> want = {{"B.bak", 0x20}, {"a.bak", 0x20}, {"dirlink.bak", 0x20},
                               {"ro.bak", 0x21}};
    EXPECT_EQ(search("*.bak", 0), want);
}

TEST_F(SearchTest, ASearchRunToItsEndIsReleased)
{
    // Compared as a difference, so searches left open elsewhere do not matter.
    std::size_t before = live_searches();
    EXPECT_EQ(search("*.*", 0x16).size(), 9u);
    EXPECT_EQ(live_searches(), before);
}

TEST_F(SearchTest, RemovingTheEntryJustFoundDoesNotDisturbTheSearch)
{
    std::vector<std::string> seen;
    ffblk blk;
    for (int done = findfirst("*.bak", &blk, 0x2F); done == 0; done = findnext(&blk)) {
        seen.push_back(blk.ff_name);
        platform::unlink(blk.ff_name);
    }
    // All five matches are seen, ro.bak included, though its removal is refused and it alone
    // remains afterwards.
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(search("*.bak", 0x2F), (std::vector<Found>{{"ro.bak", 0x21}}));
    // A later search that admits directories returns none of them either:
    // not the link, nor the hidden file.
    std::vector<std::string> names;
    for (const Found& f : search("*.*", 0x16))
        names.push_back(f.name);
    EXPECT_EQ(names, (std::vector<std::string>{".hid", "OLD.BAK", "a.bakup", "ro.bak", "sub"}));
}

TEST_F(SearchTest, AFailingDirectoryReadIsReportedAndCountsAsTrouble)
{
    // Cleared first, so that had_trouble() below can only speak of this search.
    forget_trouble();
#ifdef __linux__
    posix::sys.getdents64 = [](int, void*, size_t) -> long {
        errno = EIO;
        return -1;
    };
#else
    posix::sys.readdir = [](DIR*) -> struct dirent* {
        errno = EIO;
        return nullptr;
    };
#endif
    testing::internal::CaptureStderr();
    ffblk blk;
    int result = findfirst("*.*", &blk, 0x16);
    posix::sys = posix::real_syscalls;
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(result, 0);
    EXPECT_EQ(err, "zunt: C:\\: cannot be read: input/output error\n");
    EXPECT_TRUE(had_trouble());
    forget_trouble();
}

TEST_F(SearchTest, ADirectoryReadFailingPartWayKeepsWhatWasRead)
{
#ifdef __linux__
    // Static because the replacement must convert to a plain function pointer and so cannot
    // capture; reset because the value outlives a repeated run.
    static int calls;
    calls = 0;
    posix::sys.getdents64 = [](int fd, void* buf, size_t) -> long {
        if (++calls > 1) {
            errno = EIO;
            return -1;
        }
        // Records here take 24 or 32 bytes, so 200 bytes hold six or seven of the twelve entries,
        // dot entries included. That leaves at least one to find and fewer than the nine of a full
        // search.
        return posix::real_syscalls.getdents64(fd, buf, 200);  // a few entries only
    };
    testing::internal::CaptureStderr();
    std::vector<Found> found = search("*.*", 0x16);
    posix::sys = posix::real_syscalls;
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(found.empty());
    EXPECT_LT(found.size(), 9u);
    EXPECT_NE(err.find("read only in part: input/output error"), std::string::npos);
    forget_trouble();
#else
    GTEST_SKIP() << "the part-way failure is injected through getdents64";
#endif
}

TEST(SearchOrder, IsTheOrderOfTheNamesBytes)
{
    // Names that share their first eight bytes, names shorter than
    // eight, and bytes above 0x7F (which sort after every ASCII byte).
    const std::vector<std::string> sorted = {
        "B",         "a",         "a b",         "ab",           "abcdefgh",      "abcdefgh\x01",
        "abcdefgh10", "abcdefgh2", "abcdefghZ", "abcdefgh\xC3\xA9", "a\xFF", "\xC3\xA9t\xC3\xA9",
    };
    TempTree tree;
    // Created in reverse, so that a listing in creation order would not pass for a sorted one.
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it)
        tree.file(*it);
    DriveScope drive(tree.path());
    std::vector<std::string> names;
    for (const Found& f : search("*", 0x2F))
        names.push_back(f.name);
    EXPECT_EQ(names, sorted);
}

TEST_F(SearchTest, PatternsAskedInTurnKeepTheirOwnMeaning)
{
    // More patterns than are kept looked at, asked round twice: each
    // search must still match by its own pattern.
    std::vector<std::string> patterns;
    for (int i = 0; i < 10; ++i) {
        patterns.push_back(std::string(i + 1, '?') + ".bak");
        patterns.push_back("*.b" + std::string(i % 3, '?') + "k");
    }
    for (int round = 0; round < 2; ++round)
        for (const std::string& pattern : patterns) {
            std::vector<std::string> want, got;
            // The names stand in byte order, as search() returns them, except a.bakup, which none
            // of the patterns match.
            for (const char* name : {".h.bak", "B.bak", "a.bak", "dirlink.bak", "ro.bak", "a.bakup"})
                if (wildcard_match(pattern, name))
                    want.push_back(name);
            for (const Found& f : search(pattern.c_str(), 0x2F))
                got.push_back(f.name);
            EXPECT_EQ(got, want) << pattern;
        }
}

TEST_F(SearchTest, ADirectoryWithABackslashInItsNameIsNeverOffered)
{
    tree.dir("a\\b");
    // Makes b inside a, so a proper directory named a sits beside the one whose name contains a
    // backslash.
    tree.dir("a/b");
    testing::internal::CaptureStderr();
    std::vector<Found> found = search("a*", 0x16);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(found, (std::vector<Found>{{"a", 0x10}}));
    EXPECT_NE(err.find("a\\b: a name with a backslash"), std::string::npos) << err;
    forget_trouble();
}

struct UnlinkCase {
    const char* name;
    int result;
    const char* reason;  // when refused
    bool stays;
};

// Inherits the fixture, so each case removes from a fresh tree.
class UnlinkTest : public SearchTest, public testing::WithParamInterface<UnlinkCase> {};

TEST_P(UnlinkTest, RemovesOnlyWhatItMay)
{
    const UnlinkCase& c = GetParam();
    EXPECT_EQ(platform::unlink(c.name), c.result) << c.name;
    // The reason is compared only after a refusal; for successful cases the table's empty string
    // is not looked at.
    if (c.result != 0) {
        EXPECT_STREQ(last_error(), c.reason) << c.name;
    }
    EXPECT_EQ(tree.exists(c.name), c.stays) << c.name;
    EXPECT_TRUE(tree.exists("sub/s1.bak"));  // a link's target is never touched
}

INSTANTIATE_TEST_SUITE_P(Table, UnlinkTest, testing::Values(
    UnlinkCase{".h.bak", 0, "", false},
    UnlinkCase{"dirlink.bak", 0, "", false},
    UnlinkCase{"pipe.bak", -1, "not a file", true}));

}  // namespace
}  // namespace platform
