#include "platform/drive.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/diag.h"
#include "platform/search.h"
#include "common/drives.h"
#include "posix/syscalls.h"
#include "temp_tree.h"

namespace platform {
namespace {

using testing_support::DriveScope;
using testing_support::TempTree;

std::string cwd_text()
{
    char buf[dir_text_size];
    return platform::getcwd(buf, sizeof buf) ? buf : "(none)";
}

// The names the current directory lists, as a search for "*.*" sees them.
std::string listing()
{
    std::string names;
    ffblk blk;
    for (int done = findfirst("*.*", &blk, 0x16); done == 0; done = findnext(&blk))
        names += std::string(blk.ff_name) + " ";
    return names;
}

class DriveTest : public testing::Test {
protected:
    void SetUp() override
    {
        tree.dir("WORK/A/B");
        tree.dir("OTHER");
        tree.file("WORK/file.txt");
        tree.file("WORK/A/B/in-b.txt");
        tree.symlink(tree.at("OTHER"), "WORK/link");
    }
    TempTree tree;
};

TEST_F(DriveTest, StartsAtTheRootWhenTheWorkingDirectoryIsOutside)
{
    DriveScope drive(tree.path());
    EXPECT_EQ(getdisk(), 2);
    EXPECT_EQ(cwd_text(), "C:\\");
}

TEST_F(DriveTest, StartsInTheWorkingDirectoryWhenTheDriveHoldsIt)
{
    DriveScope drive(tree.path(), tree.at("WORK/A/B"));
    EXPECT_EQ(getdisk(), 2);
    EXPECT_EQ(cwd_text(), "C:\\WORK\\A\\B");
    EXPECT_EQ(listing(), ". .. in-b.txt ");
}

TEST_F(DriveTest, TheDeepestOfNestedDrivesHoldsTheWorkingDirectory)
{
    DriveScope drive(tree.path(), tree.at("WORK/A/B"));
    ::setenv("ZUNT_DRIVE_E", tree.at("WORK").c_str(), 1);
    reset_drives();
    EXPECT_EQ(getdisk(), 4);
    EXPECT_EQ(cwd_text(), "E:\\A\\B");
    ::unsetenv("ZUNT_DRIVE_E");
}

struct ChdirCase {
    const char* from;
    const char* path;
    int result;
    const char* after;
};

class ChdirTest : public DriveTest, public testing::WithParamInterface<ChdirCase> {};

void check_chdir(const TempTree& tree, const ChdirCase& c)
{
    DriveScope drive(tree.path());
    ASSERT_EQ(platform::chdir(c.from), 0);
    EXPECT_EQ(platform::chdir(c.path), c.result) << c.path;
    EXPECT_EQ(cwd_text(), c.after) << c.path;
}

TEST_P(ChdirTest, MovesOrChangesNothing)
{
    check_chdir(tree, GetParam());
}

// The moves every host makes alike are the platform's contract
// (tests/common/platform_contract_test.cpp); these need the drive to be
// the tree itself, or a symbolic link.
INSTANTIATE_TEST_SUITE_P(Table, ChdirTest, testing::Values(
    ChdirCase{"C:\\WORK\\A", "\\OTHER", 0, "C:\\OTHER"},
    ChdirCase{"C:\\", "c:/work/a", -1, "C:\\"},  // names keep their case
    // Refused, and nothing changes.
    ChdirCase{"C:\\", "..", -1, "C:\\"},
    ChdirCase{"C:\\WORK", "C:\\WORK\\link", -1, "C:\\WORK"},
    ChdirCase{"C:\\WORK", "C:\\WORK\\link\\..\\A", 0, "C:\\WORK\\A"},
    ChdirCase{"C:\\WORK", "Q:\\", -1, "C:\\WORK"}));

#ifdef __linux__
// Where the kernel cannot confine opens itself (no openat2, or a filter
// forbids it), the layer's own checks refuse the same things.
class WithoutKernelConfinement : public ChdirTest {
protected:
    void SetUp() override
    {
        ChdirTest::SetUp();
        posix::sys.openat2 = [](int, const char*, struct open_how*, size_t) -> long {
            errno = ENOSYS;
            return -1;
        };
    }
    void TearDown() override { posix::sys = posix::real_syscalls; }
};

TEST_P(WithoutKernelConfinement, MovesOrChangesNothing)
{
    check_chdir(tree, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, WithoutKernelConfinement, testing::Values(
    ChdirCase{"C:\\", "C:\\WORK\\A\\B", 0, "C:\\WORK\\A\\B"},
    ChdirCase{"C:\\WORK\\A\\B", "..", 0, "C:\\WORK\\A"},
    ChdirCase{"C:\\WORK", "C:\\WORK\\link", -1, "C:\\WORK"},
    ChdirCase{"C:\\WORK", "C:\\WORK\\file.txt", -1, "C:\\WORK"}));
#endif

#ifdef __linux__
// How directories get opened: with the kernel's confinement (openat2) or
// without it, and as the owner or as a caller the kernel refuses
// O_NOATIME to (as it does for anyone but the owner or a privileged one).
struct OpenCase {
    const char* name;
    bool confined;
    bool owner;
};

class DirectoryOpens : public DriveTest, public testing::WithParamInterface<OpenCase> {
protected:
    void SetUp() override
    {
        DriveTest::SetUp();
        if (!GetParam().confined)
            posix::sys.openat2 = [](int, const char*, struct open_how*, size_t) -> long {
                errno = ENOSYS;
                return -1;
            };
        if (!GetParam().owner) {
            posix::sys.openat = [](int dirfd, const char* path, int flags) -> int {
                if (flags & O_NOATIME)
                    return errno = EPERM, -1;
                return ::openat(dirfd, path, flags);
            };
            if (GetParam().confined)
                posix::sys.openat2 = [](int dirfd, const char* path, struct open_how* how,
                                        size_t size) -> long {
                    if (how->flags & O_NOATIME)
                        return errno = EPERM, -1;
                    return posix::real_syscalls.openat2(dirfd, path, how, size);
                };
        }
    }
    void TearDown() override { posix::sys = posix::real_syscalls; }
};

TEST_P(DirectoryOpens, EnterAndReadLeavingTheOwnersAccessTime)
{
    // An access time older than the change time: any read that may touch
    // it (relatime too) would.
    struct timespec times[2] = {{1000000000, 0}, {1300000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, tree.at("WORK/A/B").c_str(), times, 0), 0);
    DriveScope drive(tree.path());
    ASSERT_EQ(platform::chdir("C:\\WORK\\A\\B"), 0);
    EXPECT_EQ(listing(), ". .. in-b.txt ");
    EXPECT_EQ(platform::chdir("C:\\WORK\\link"), -1);  // still refused
    struct stat st;
    ASSERT_EQ(::stat(tree.at("WORK/A/B").c_str(), &st), 0);
    if (GetParam().owner) {
        EXPECT_EQ(st.st_atim.tv_sec, 1000000000);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DirectoryOpens, testing::Values(
    OpenCase{"Confined", true, true},
    OpenCase{"Unconfined", false, true},
    OpenCase{"ConfinedNotOwner", true, false},
    OpenCase{"UnconfinedNotOwner", false, false}),
    [](const testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });
#endif

TEST_F(DriveTest, NeverChangesTheProcessWorkingDirectory)
{
    std::string before = std::filesystem::current_path();
    DriveScope drive(tree.path());
    ASSERT_EQ(platform::chdir("C:\\WORK\\A\\B"), 0);
    ASSERT_EQ(platform::chdir(".."), 0);
    EXPECT_EQ(std::filesystem::current_path(), before);
}

TEST_F(DriveTest, ClimbingChecksThatTheParentIsTheOneCameFrom)
{
    // B is moved under OTHER while it is current: ".." must lead back to
    // A by its text, not to where B now lies.
    DriveScope drive(tree.path());
    ASSERT_EQ(platform::chdir("C:\\WORK\\A\\B"), 0);
    ASSERT_EQ(::rename(tree.at("WORK/A/B").c_str(), tree.at("OTHER/B").c_str()), 0);
    tree.file("WORK/A/in-a.txt");
    ASSERT_EQ(platform::chdir(".."), 0);
    EXPECT_EQ(cwd_text(), "C:\\WORK\\A");
    EXPECT_EQ(listing(), ". .. in-a.txt ");
}

TEST_F(DriveTest, ClimbingBackIntoARemovedParentFindsNothingThere)
{
    DriveScope drive(tree.path());
    ASSERT_EQ(platform::chdir("C:\\WORK\\A\\B"), 0);
    std::filesystem::rename(tree.at("WORK/A/B"), tree.at("OTHER/B"));
    std::filesystem::remove(tree.at("WORK/A"));
    EXPECT_EQ(platform::chdir(".."), 0);
    EXPECT_EQ(cwd_text(), "C:\\WORK\\A");
    EXPECT_EQ(listing(), ". .. ");  // not B's entries
    EXPECT_EQ(platform::chdir("C:\\OTHER\\B"), 0);
    EXPECT_EQ(listing(), ". .. in-b.txt ");
}

TEST_F(DriveTest, AParentWhoseHandleWasClosedIsReopenedOnlyIfItIsTheSame)
{
    // Deeper than the handles kept open: the way back up reopens parents
    // through "..", and must notice one that was swapped meanwhile.
    DriveScope drive(tree.path());
    std::string rel = "deep", text = "C:\\deep";
    for (std::size_t i = 0; i < host::open_levels_max + 5; ++i) {
        rel += "/d";
        text += "\\d";
    }
    tree.dir(rel);
    ASSERT_EQ(platform::chdir(text.c_str()), 0);
    // Everything below deep\d moves elsewhere: ".." from there no longer
    // leads to deep\d.
    tree.dir("deep2");
    std::filesystem::rename(tree.at("deep/d/d"), tree.at("deep2/d"));
    tree.file("deep/d/mark.txt");
    for (std::size_t i = 0; i < host::open_levels_max + 4; ++i)
        ASSERT_EQ(platform::chdir(".."), 0) << i;
    EXPECT_EQ(cwd_text(), "C:\\deep\\d");
    EXPECT_EQ(listing(), ". .. mark.txt ");
}

TEST_F(DriveTest, RefusesDirectoryTextsThatWouldNotFit)
{
    DriveScope drive(tree.path());
    std::string name(250, 'n');
    std::string rel, text = "C:\\";
    int entered = 0;
    for (int depth = 0; depth < 10; ++depth) {
        rel += (depth ? "/" : "") + name;
        tree.dir(rel);
        text += (depth ? "\\" : "") + name;
        if (platform::chdir(text.c_str()) == 0)
            ++entered;
    }
    // "C:\" and eight names of 250 with their separators make 2010
    // characters; a ninth would pass the 2047 that fit.
    EXPECT_EQ(entered, 8);
    EXPECT_STREQ(last_error(), "path too long");
    EXPECT_LT(cwd_text().size(), dir_text_size);
}

TEST_F(DriveTest, StartsAsDeepAsATextCanSayWhenTheWorkingDirectoryIsDeeper)
{
    // 25 names of 100 make a text of 2,527 characters; 20 of them fit.
    std::string name(100, 'n'), rel;
    for (int depth = 0; depth < 25; ++depth)
        rel += (depth ? "/" : "") + name;
    tree.dir(rel);
    DriveScope drive(tree.path(), tree.at(rel));
    std::string text = cwd_text();
    EXPECT_EQ(text.size(), 3 + 20 * 101 - 1u);
    EXPECT_EQ(text.substr(0, 3 + 100), "C:\\" + name);
}

TEST_F(DriveTest, GetcwdRefusesABufferTooSmall)
{
    DriveScope drive(tree.path());
    ASSERT_EQ(platform::chdir("C:\\WORK"), 0);
    char small[7];
    EXPECT_EQ(platform::getcwd(small, sizeof small), nullptr);
    char exact[8];
    EXPECT_STREQ(platform::getcwd(exact, sizeof exact), "C:\\WORK");
}

TEST_F(DriveTest, SetdiskIgnoresDrivesThatAreNotThere)
{
    DriveScope drive(tree.path());
    EXPECT_EQ(setdisk(7), 3);
    EXPECT_EQ(getdisk(), 2);
}

TEST_F(DriveTest, AMissingDriveRootEndsTheProgram)
{
    DriveScope drive(tree.at("no-such-dir"));
    EXPECT_EXIT(getdisk(), testing::ExitedWithCode(2), "ZUNT_DRIVE_C=.*no-such-dir");
}

TEST(DefaultDrive, IsTheWorkingDirectorysFilesystem)
{
    TempTree tree;
    tree.dir("x/y");
    testing_support::DriveScope drive(tree.path(), tree.at("x/y"));
    ::unsetenv("ZUNT_DRIVE_C");
    reset_drives();
    std::string text = cwd_text();
    EXPECT_EQ(text.substr(0, 3), "C:\\");
    EXPECT_EQ(text.substr(text.size() - 4), "\\x\\y") << text;
}

}  // namespace
}  // namespace platform
