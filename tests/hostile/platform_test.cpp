// The platform when the drive changes under it, and when its system calls
// fail: driven through the platform API directly, with failures injected
// through the system-call table.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/diag.h"
#include "platform/drive.h"
#include "platform/remove.h"
#include "platform/search.h"
#include "posix/errors.h"
#include "posix/syscalls.h"
#include "temp_tree.h"

namespace platform {
namespace {

using testing_support::DriveScope;
using testing_support::TempTree;

std::vector<std::string> names(const char* pattern, int mask)
{
    std::vector<std::string> found;
    ffblk blk;
    for (int done = findfirst(pattern, &blk, mask); done == 0; done = findnext(&blk))
        found.push_back(blk.ff_name);
    return found;
}

std::string content(const std::string& path)
{
    std::string text;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    char buf[256];
    for (ssize_t n; fd >= 0 && (n = ::read(fd, buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<std::size_t>(n));
    if (fd >= 0)
        ::close(fd);
    return text;
}

std::string cwd()
{
    char buf[dir_text_size];
    return getcwd(buf, sizeof buf) ? buf : "(getcwd failed)";
}

// A drive "C" in a fresh directory, with "outside" beside it; the system
// calls and the trouble flag are put back after each test.
class Platform : public testing::Test {
protected:
    Platform()
    {
        tree.dir("C");
        tree.dir("outside");
        tree.file("outside/x.bak", 0644, "outside");
        drive.emplace(tree.at("C"));
    }
    ~Platform() override
    {
        posix::sys = posix::real_syscalls;
        forget_trouble();
    }
    std::string c(const std::string& rel) const { return "C/" + rel; }

    TempTree tree;
    std::optional<DriveScope> drive;
};

// ----- A file that changes between its search and its removal -----------

struct FileChange {
    const char* name;
    std::function<void(const TempTree&)> change;  // done to C/victim.bak
    int result;
    const char* reason;
    const char* guards;
};

void PrintTo(const FileChange& c, std::ostream* os) { *os << c.name; }

class FileChanges : public Platform, public testing::WithParamInterface<FileChange> {};

TEST_P(FileChanges, RemovalActsOnWhatIsThereNow)
{
    const FileChange& fc = GetParam();
    SCOPED_TRACE(fc.guards);
    tree.file(c("victim.bak"));
    tree.file(c("zlast.bak"));

    ffblk blk;
    ASSERT_EQ(findfirst("*.bak", &blk, 0x2F), 0);
    ASSERT_STREQ(blk.ff_name, "victim.bak");
    fc.change(tree);
    EXPECT_EQ(platform::unlink(blk.ff_name), fc.result);
    if (fc.result != 0) {
        EXPECT_STREQ(last_error(), fc.reason);
    }
    // The search goes on to the next file as if nothing had happened.
    ASSERT_EQ(findnext(&blk), 0);
    EXPECT_STREQ(blk.ff_name, "zlast.bak");
    EXPECT_EQ(platform::unlink(blk.ff_name), 0);
    EXPECT_NE(findnext(&blk), 0);
    EXPECT_EQ(content(tree.at("outside/x.bak")), "outside");
    EXPECT_FALSE(had_trouble()) << "a file is reported by the caller, not the platform";
}

INSTANTIATE_TEST_SUITE_P(Table, FileChanges, testing::Values(
    FileChange{"RemovedBySomeoneElse",
               [](const TempTree& t) { ::unlink(t.at("C/victim.bak").c_str()); },
               -1, "no longer there", "a file gone between the search and the removal"},
    FileChange{"ReplacedByADirectory",
               [](const TempTree& t) {
                   ::unlink(t.at("C/victim.bak").c_str());
                   t.dir("C/victim.bak");
                   t.file("C/victim.bak/inner.txt");
               },
               -1, "is a directory", "a directory put in the file's place is never removed"},
    FileChange{"MadeReadOnly",
               [](const TempTree& t) { ::chmod(t.at("C/victim.bak").c_str(), 0444); },
               -1, "read-only", "read-only is judged when removing, not when listing"},
    FileChange{"ReplacedByAFifo",
               [](const TempTree& t) {
                   ::unlink(t.at("C/victim.bak").c_str());
                   t.fifo("C/victim.bak");
               },
               -1, "not a file", "a FIFO put in the file's place is left alone"},
    FileChange{"ReplacedByALinkToOutside",
               [](const TempTree& t) {
                   ::unlink(t.at("C/victim.bak").c_str());
                   t.symlink(t.at("outside/x.bak"), "C/victim.bak");
               },
               0, "", "a link put in the file's place goes as a link; its target stays"}),
    [](const testing::TestParamInfo<FileChange>& info) { return info.param.name; });

// ----- A directory that changes between its search and its entry --------

struct DirChange {
    const char* name;
    std::function<void(const TempTree&)> change;  // done to C/sub
    const char* reason;                           // or nullptr: any
    const char* guards;
};

void PrintTo(const DirChange& c, std::ostream* os) { *os << c.name; }

class DirChanges : public Platform, public testing::WithParamInterface<DirChange> {};

TEST_P(DirChanges, EntryFailsAndNothingChanges)
{
    const DirChange& dc = GetParam();
    SCOPED_TRACE(dc.guards);
    tree.dir(c("here/sub"));
    tree.file(c("here/sub/in.bak"));
    tree.file(c("here/own.bak"));
    ASSERT_EQ(platform::chdir("C:\\here"), 0);

    ffblk blk;
    for (int done = findfirst("*.*", &blk, 0x16); done == 0; done = findnext(&blk))
        if (std::strcmp(blk.ff_name, "sub") == 0)
            break;
    ASSERT_STREQ(blk.ff_name, "sub");
    dc.change(tree);

    EXPECT_EQ(platform::chdir("C:\\here\\sub"), -1);
    if (dc.reason != nullptr) {
        EXPECT_STREQ(last_error(), dc.reason);
    }
    posix::sys = posix::real_syscalls;
    EXPECT_EQ(cwd(), "C:\\here");
    EXPECT_EQ(names("*.bak", 0x2F), std::vector<std::string>{"own.bak"})
        << "the current directory is still the one it was";
    EXPECT_NE(findnext(&blk), 0);
    EXPECT_EQ(content(tree.at("outside/x.bak")), "outside");
    EXPECT_EQ(platform::chdir(".."), 0);
    EXPECT_EQ(cwd(), "C:\\");
}

INSTANTIATE_TEST_SUITE_P(Table, DirChanges, testing::Values(
    DirChange{"RemovedBySomeoneElse",
              [](const TempTree& t) {
                  ::unlink(t.at("C/here/sub/in.bak").c_str());
                  ::rmdir(t.at("C/here/sub").c_str());
              },
              "no longer there", "a directory gone between the search and the entry"},
    DirChange{"MovedOutOfTheDrive",
              [](const TempTree& t) {
                  ::rename(t.at("C/here/sub").c_str(), t.at("outside/sub").c_str());
              },
              "no longer there", "a directory moved away from the drive"},
    DirChange{"ReplacedByALinkToOutside",
              [](const TempTree& t) {
                  ::rename(t.at("C/here/sub").c_str(), t.at("parked").c_str());
                  t.symlink(t.at("outside"), "C/here/sub");
              },
              nullptr, "a link put in the directory's place is not followed"},
    DirChange{"ReplacedByAFile",
              [](const TempTree& t) {
                  ::rename(t.at("C/here/sub").c_str(), t.at("parked").c_str());
                  t.file("C/here/sub");
              },
              "not a directory", "a file put in the directory's place"},
    DirChange{"OutOfHandles",
              [](const TempTree&) {
                  posix::sys.openat = [](int, const char*, int) -> int {
                      errno = EMFILE;
                      return -1;
                  };
#ifdef __linux__
                  posix::sys.openat2 = [](int, const char*, struct open_how*, size_t) -> long {
                      errno = EMFILE;
                      return -1;
                  };
#endif
              },
              "too many open files", "no handle left to open it with"}),
    [](const testing::TestParamInfo<DirChange>& info) { return info.param.name; });

// Guards against a directory removed while it is current: its listing is
// empty, which is no trouble, and climbing out of it works.
TEST_F(Platform, TheCurrentDirectoryRemovedHasNothingToFind)
{
    tree.dir(c("a/gone"));
    tree.file(c("a/keep.bak"));
    ASSERT_EQ(platform::chdir("C:\\a\\gone"), 0);
    ASSERT_EQ(::rmdir(tree.at("C/a/gone").c_str()), 0);
    testing::internal::CaptureStderr();
    std::vector<std::string> found = names("*.*", 0x16);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(found, (std::vector<std::string>{".", ".."}));
    EXPECT_FALSE(had_trouble());
    EXPECT_EQ(platform::chdir(".."), 0);
    EXPECT_EQ(cwd(), "C:\\a");
    EXPECT_EQ(names("*.bak", 0x2F), std::vector<std::string>{"keep.bak"});
}

// Guards against climbing through ".." onto the wrong directory: a chain
// deeper than the handles the platform keeps is entered, then a part of
// it is moved beside the drive, next to a matching file. Climbing back
// level by level, each level is the one its text names (its marker file
// is there) and the directory beside the drive is never current.
TEST_F(Platform, ClimbingNeverLandsBesideTheDrive)
{
    constexpr int depth = 80;
    constexpr int cut = 4;  // levels from here down are moved away
    std::string rel = "C/top", text = "C:\\top";
    tree.dir(rel);
    std::vector<std::string> texts = {text};
    for (int level = 1; level <= depth; ++level) {
        rel += "/n";
        text += "\\n";
        tree.dir(rel);
        tree.file(rel + "/level" + std::to_string(level) + ".bak");
        texts.push_back(text);
    }
    tree.dir("park");
    tree.file("park/beside.bak");
    for (const std::string& t : texts)
        ASSERT_EQ(platform::chdir(t.c_str()), 0) << t;

    std::string moved = "C/top";
    for (int level = 1; level <= cut; ++level)
        moved += "/n";
    ASSERT_EQ(::rename(tree.at(moved).c_str(), tree.at("park/n").c_str()), 0);

    for (int level = depth; level > 0; --level) {
        SCOPED_TRACE("climbing from level " + std::to_string(level));
        ASSERT_EQ(cwd(), texts[level]);
        std::vector<std::string> found = names("*.bak", 0x2F);
        EXPECT_EQ(found, std::vector<std::string>{"level" + std::to_string(level) + ".bak"});
        if (platform::chdir("..") != 0)
            ADD_FAILURE() << "cannot climb: " << last_error();
    }
    EXPECT_EQ(cwd(), "C:\\top");
    EXPECT_EQ(names("*.*", 0x16), (std::vector<std::string>{".", "..", "n"}));
}

// ----- A directory read that fails ---------------------------------------

// The fake getdents64: the first `pass` calls read a few entries each
// (recorded), the next fails with `err`.
struct ReadFault {
    static inline int calls = 0, pass = 0, err = 0;
    static inline std::set<std::string> read;

    static long getdents64(int fd, void* buf, size_t)
    {
        if (calls++ >= pass) {
            errno = err;
            return -1;
        }
        long n = posix::real_syscalls.getdents64(fd, buf, 512);
        for (long pos = 0; pos < n;) {
            auto* rec = static_cast<char*>(buf) + pos;
            unsigned short reclen;
            std::memcpy(&reclen, rec + 16, sizeof reclen);
            std::string name = rec + 19;
            if (name != "." && name != "..")
                read.insert(name);
            pos += reclen;
        }
        return n;
    }
};

struct FaultCase {
    const char* name;
    const char* where;     // directory text, C:\ or C:\sub
    int pass;              // reads that succeed before the failing one
    int err;
    const char* diagnostic;  // or "" when the failure is no trouble
    const char* guards;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class ReadFaults : public Platform, public testing::WithParamInterface<FaultCase> {};

TEST_P(ReadFaults, AFailedReadIsReportedOnceAndKeepsWhatWasRead)
{
#ifndef __linux__
    GTEST_SKIP() << "faults are injected through getdents64";
#else
    const FaultCase& f = GetParam();
    SCOPED_TRACE(f.guards);
    const std::string dir = std::strcmp(f.where, "C:\\") == 0 ? "C" : "C/sub";
    tree.dir("C/sub");
    for (int i = 0; i < 60; ++i)
        tree.file(dir + "/file" + std::to_string(100 + i) + (i % 2 ? ".bak" : ".txt"));
    ASSERT_EQ(platform::chdir(f.where), 0);

    ReadFault::calls = 0;
    ReadFault::pass = f.pass;
    ReadFault::err = f.err;
    ReadFault::read.clear();
    posix::sys.getdents64 = ReadFault::getdents64;
    testing::internal::CaptureStderr();
    // Everything the sweep asks of one directory.
    std::set<std::string> found;
    for (const char* pattern : {"*.bak", "*.cps", "*.tmp", "     ", "*.$$$", "*.old", "*.*"})
        for (const std::string& n : names(pattern, std::strcmp(pattern, "*.*") ? 0x2F : 0x16))
            if (n != "." && n != "..")
                found.insert(n);
    std::string err = testing::internal::GetCapturedStderr();
    posix::sys = posix::real_syscalls;

    if (f.pass > 0) {
        ASSERT_FALSE(ReadFault::read.empty());
        ASSERT_LT(ReadFault::read.size(), 60u) << "the fault came too late to show anything";
    }
    std::set<std::string> want = ReadFault::read;
    if (dir == "C")
        want.erase("sub");  // a directory, which "*.*" finds too
    found.erase("sub");
    EXPECT_EQ(found, want) << "exactly what was read before the failure";
    if (*f.diagnostic) {
        EXPECT_EQ(err, std::string(f.diagnostic) + "\n") << "one line, however many searches";
        EXPECT_TRUE(had_trouble()) << "the exit status must become 1";
    } else {
        EXPECT_EQ(err, "");
        EXPECT_FALSE(had_trouble());
    }
#endif
}

INSTANTIATE_TEST_SUITE_P(Table, ReadFaults, testing::Values(
    FaultCase{"FailsAtOnce", "C:\\", 0, EIO,
              "zunt: C:\\: cannot be read: input/output error",
              "a directory that cannot be read at all"},
    FaultCase{"FailsPartWay", "C:\\", 1, EIO,
              "zunt: C:\\: read only in part: input/output error",
              "a read that fails after some entries: those are kept and swept"},
    FaultCase{"FailsPartWayInASubdirectory", "C:\\sub", 2, EACCES,
              "zunt: C:\\sub: read only in part: permission denied",
              "the diagnostic names the directory that failed"},
    FaultCase{"DirectoryGone", "C:\\sub", 0, ENOENT, "",
              "a directory removed since it was entered has nothing to find and is no "
              "trouble"}),
    [](const testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

}  // namespace
}  // namespace platform
