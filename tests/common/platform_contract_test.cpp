// The platform's API as every host must keep it, on a throwaway tree
// that the platform takes for its current drive (platform_drive.h). The
// same tests run natively on POSIX and under Wine for Windows; what only
// one host does is tested in its own folder.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "common/search_state.h"
#include "directory_reads.h"
#include "platform/diag.h"
#include "platform/drive.h"
#include "platform/remove.h"
#include "platform/search.h"
#include "platform_drive.h"
#include "search_names.h"

namespace platform {
namespace {

using testing_support::DirectoryReads;
using testing_support::PlatformDrive;

using testing_support::Names;
using testing_support::search;

// `names` without "." and "..", which a search of the drive's root does
// not return and one of a directory below it does (on Windows the tree
// is below the drive's root).
Names without_dots(Names names)
{
    std::erase_if(names, [](const std::string& n) { return n == "." || n == ".."; });
    return names;
}

// Each test gets a new tree. OLD.BAK is a directory with the name of a backup, ro.bak is a file
// that removal must refuse, and sub holds files for the searches made inside another search.
class Contract : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test's body from running, so nothing is searched or
        // removed without a proper tree.
        ASSERT_TRUE(drive.ready());
        drive.file("a.bak");
        drive.file("B.bak");
        drive.read_only_file("ro.bak");
        drive.file("x.bak");
        drive.file("sized.cps", "12345");
        drive.dir("OLD.BAK");
        drive.dir("sub");
        drive.file("sub/s1.bak");
        drive.file("sub/s2.bak");
    }
    PlatformDrive drive;
};

TEST_F(Contract, FillsSizeAndDate)
{
    ffblk blk;
    ASSERT_EQ(findfirst("sized.cps", &blk, 0), 0);
    EXPECT_EQ(blk.ff_fsize, 5);
    // The date holds the year in its bits from 9 up, counted from 1980, so a file made in 2020 or
    // later gives at least 40.
    EXPECT_GE(blk.ff_fdate >> 9, 2020 - 1980);
    EXPECT_NE(findnext(&blk), 0);
}

TEST_F(Contract, NothingFoundHoldsNoSearch)
{
    std::size_t before = live_searches();
    ffblk blk;
    // Callers stop when findfirst fails and make no findnext call, so a search kept open here
    // would have nothing to end it.
    EXPECT_NE(findfirst("*.none", &blk, 0x2F), 0);
    EXPECT_EQ(live_searches(), before);
}

TEST_F(Contract, ARecordThatHoldsNoSearchFindsNothing)
{
    // Neither record was filled by findfirst: one is all zeros, the other arbitrary bytes.
    // findnext must recognise both as holding no search instead of following what they contain.
    ffblk blk = {};
    EXPECT_NE(findnext(&blk), 0);
    std::memset(&blk, 0xA5, sizeof blk);
    EXPECT_NE(findnext(&blk), 0);
}

TEST_F(Contract, AFinishedRecordFindsNothingMore)
{
    ffblk blk;
    ASSERT_EQ(findfirst("a.bak", &blk, 0), 0);
    ASSERT_NE(findnext(&blk), 0);
    ffblk other;
    // blk still carries what its finished search left in it. If the new search takes over the same
    // slot, blk must not start returning the new search's names.
    ASSERT_EQ(findfirst("*.bak", &other, 0x2F), 0);  // may reuse the slot
    EXPECT_NE(findnext(&blk), 0);
    // Running a search to its end is what releases it, so this one does not stay live after the
    // test.
    while (findnext(&other) == 0) {
    }
}

TEST_F(Contract, ALaterSearchNeverReturnsWhatWasRemoved)
{
    // The names are all gathered before the first removal. The attribute 0x2F lacks the directory
    // bit 0x10, so OLD.BAK is not among them, and ro.bak is tried but stays.
    for (const std::string& name : search("*.bak", 0x2F))
        platform::unlink(name.c_str());
    EXPECT_EQ(search("*.bak", 0x2F), (Names{"ro.bak"}));
    EXPECT_EQ(without_dots(search("*.*", 0x16)), (Names{"OLD.BAK", "ro.bak", "sized.cps", "sub"}));
}

TEST_F(Contract, TheSearchesOfADirectoryReadItOnce)
{
    // These are the searches zunt makes in one directory: six deletion patterns, then the one for
    // subdirectories. A single listing has to serve all seven. Nothing is removed in between, so
    // the test does not cover listings after a removal.
    DirectoryReads reads;
    for (const char* pattern : {"*.bak", "*.cps", "*.tmp", "     ", "*.$$$", "*.old"})
        search(pattern, 0x2F);
    int after_passes = reads.listings();
    search("*.*", 0x16);
    EXPECT_EQ(after_passes, 1);
    EXPECT_EQ(reads.listings(), 1);
}

// A search of a subdirectory, made while a search of its parent is open,
// with or without removing what it finds.
class ContractNested : public Contract, public testing::WithParamInterface<bool> {};

TEST_P(ContractNested, AnOuterSearchSurvivesNestedSearches)
{
    const bool removes = GetParam();
    // Compared with the count at the end, so searches already live before this test make no
    // difference.
    std::size_t before = live_searches();
    ffblk outer;
    Names outer_names, inner_names;
    for (int done = findfirst("*.*", &outer, 0x16); done == 0; done = findnext(&outer)) {
        outer_names.push_back(outer.ff_name);
        if (std::string(outer.ff_name) == "sub") {
            // This must stop the test on failure: otherwise the inner search would run in the
            // parent and, when removing, delete the parent's files.
            ASSERT_EQ(platform::chdir(drive.text_of("sub").c_str()), 0) << last_error();
            ffblk inner;
            for (int d = findfirst("*.bak", &inner, 0x2F); d == 0; d = findnext(&inner)) {
                inner_names.push_back(inner.ff_name);
                if (removes) {
                    EXPECT_EQ(platform::unlink(inner.ff_name), 0) << inner.ff_name;
                }
            }
            // The outer search goes on from here with its own record, after the current directory
            // has moved away and back, as in zunt's recursion.
            ASSERT_EQ(platform::chdir(".."), 0);
        }
    }
    // The order is part of the check: names come in byte order, capitals before small letters, so
    // B.bak and OLD.BAK precede a.bak.
    EXPECT_EQ(without_dots(outer_names),
              (Names{"B.bak", "OLD.BAK", "a.bak", "ro.bak", "sized.cps", "sub", "x.bak"}));
    EXPECT_EQ(inner_names, (Names{"s1.bak", "s2.bak"}));
    EXPECT_EQ(drive.exists("sub/s1.bak"), !removes);
    EXPECT_EQ(drive.exists("sub/s2.bak"), !removes);
    EXPECT_EQ(live_searches(), before);
}

INSTANTIATE_TEST_SUITE_P(Table, ContractNested, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             // Names the two runs in the test output, which would otherwise be
                             // numbered 0 and 1.
                             return info.param ? "Removing" : "Looking";
                         });

struct UnlinkCase {
    const char* name;
    const char* reason;  // when refused; nullptr when removed
    // Whether the name exists afterwards, not whether it was refused: missing.bak is refused and
    // still has false here.
    bool stays;
};

class ContractUnlink : public Contract, public testing::WithParamInterface<UnlinkCase> {};

TEST_P(ContractUnlink, RemovesOnlyWhatItMay)
{
    const UnlinkCase& c = GetParam();
    int result = platform::unlink(c.name);
    if (c.reason == nullptr) {
        EXPECT_EQ(result, 0) << c.name << ": " << last_error();
    } else {
        EXPECT_EQ(result, -1) << c.name;
        // The wording is compared exactly because users see it: zunt prints it in brackets after a
        // file it could not delete.
        EXPECT_STREQ(last_error(), c.reason) << c.name;
    }
    EXPECT_EQ(drive.exists(c.name), c.stays) << c.name;
    // No case names x.bak, so it must survive them all. sub/s1.bak is named once, with its path,
    // and must survive that too.
    EXPECT_TRUE(drive.exists("sub/s1.bak"));
    EXPECT_TRUE(drive.exists("x.bak"));
}

INSTANTIATE_TEST_SUITE_P(Table, ContractUnlink, testing::Values(
    UnlinkCase{"a.bak", nullptr, false},
    UnlinkCase{"ro.bak", "read-only", true},
    UnlinkCase{"OLD.BAK", "is a directory", true},
    UnlinkCase{"missing.bak", "no longer there", false},
    UnlinkCase{"sub/s1.bak", "not a file name", true},
    UnlinkCase{"..", "not a file name", true}));

// Moves of the current directory, from and to directories named below
// the drive's top with "\\" between names ("" is the top itself).
struct ChdirCase {
    const char* from;
    const char* to;     // as it is, or below the top's text when `absolute`
    bool absolute;
    int result;
    // Where the move must end, below the top like `from`. For a refused move it equals `from`.
    const char* after;
    const char* reason;  // when refused
};

// Lets the test framework print a failing case as a readable move instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const ChdirCase& c)
{
    return os << '"' << c.from << "\" -> " << (c.absolute ? "<top>\\" : "") << c.to << '"';
}

class ContractChdir : public testing::TestWithParam<ChdirCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(drive.ready());
        drive.dir("Work");
        drive.dir("Work/Deep");
        drive.file("Work/Deep/d.bak");
        drive.dir("Other");
        drive.file("file.bak");
    }

    // The directory text of `rel` below the top, written as it stands.
    std::string below_top(const std::string& rel) const
    {
        std::string text = drive.text();
        if (!rel.empty()) {
            if (text.back() != '\\')
                text += '\\';
            text += rel;
        }
        return text;
    }
    std::string cwd() const
    {
        char buf[dir_text_size];
        // A failed getcwd gives a text that matches no directory, so the comparison fails instead
        // of building a string from null.
        return platform::getcwd(buf, sizeof buf) ? buf : "(none)";
    }

    PlatformDrive drive;
};

TEST_P(ContractChdir, MovesOrChangesNothing)
{
    const ChdirCase& c = GetParam();
    // The start is given as a full text, so it does not depend on where the platform stood before.
    ASSERT_EQ(platform::chdir(below_top(c.from).c_str()), 0) << last_error();
    std::string to = c.absolute ? below_top(c.to) : c.to;
    // Taken between the two moves, so the comparison at the end covers the move under test.
    std::filesystem::path process_cwd = std::filesystem::current_path();
    EXPECT_EQ(platform::chdir(to.c_str()), c.result) << to << ": " << last_error();
    if (c.result != 0) {
        EXPECT_STREQ(last_error(), c.reason) << to;
    }
    // Checked after refused moves as well, since a failed chdir must leave the current directory
    // as it was.
    EXPECT_EQ(cwd(), below_top(c.after)) << to;
    EXPECT_EQ(std::filesystem::current_path(), process_cwd) << "the process's own never moves";
}

// An empty `to` means the top itself when absolute, but an empty text, which is refused, when not.
// The absolute \Work is refused for its doubled backslash, since below_top puts one before it or
// the top's text already ends in one.
INSTANTIATE_TEST_SUITE_P(Table, ContractChdir, testing::Values(
    ChdirCase{"", "Work\\Deep", true, 0, "Work\\Deep", nullptr},
    ChdirCase{"", "Work", true, 0, "Work", nullptr},
    ChdirCase{"", "Work\\", true, 0, "Work", nullptr},
    ChdirCase{"Work", "Work\\Deep", true, 0, "Work\\Deep", nullptr},
    ChdirCase{"Work\\Deep", "..", false, 0, "Work", nullptr},
    ChdirCase{"Work\\Deep", "", true, 0, "", nullptr},
    ChdirCase{"Work\\Deep", "Other", true, 0, "Other", nullptr},
    ChdirCase{"", "Work\\Deep", false, 0, "Work\\Deep", nullptr},
    ChdirCase{"", "Work/Deep/..", false, 0, "Work", nullptr},
    ChdirCase{"Work", ".", false, 0, "Work", nullptr},
    ChdirCase{"", ".", false, 0, "", nullptr},
    // Refused, and nothing changes.
    ChdirCase{"Work", "missing", true, -1, "Work", "no longer there"},
    ChdirCase{"Work", "file.bak", true, -1, "Work", "not a directory"},
    ChdirCase{"Work", "Work\\Deep\\d.bak", true, -1, "Work", "not a directory"},
    ChdirCase{"Work", "\\Work", true, -1, "Work", "invalid directory name"},
    ChdirCase{"Work", "", false, -1, "Work", "invalid directory name"}));

}  // namespace
}  // namespace platform
