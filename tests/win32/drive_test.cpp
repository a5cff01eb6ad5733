/*
 * Checks the platform's current drive and directory on Windows: moves, refusals with their error
 * texts, long paths and other drives. Each test starts in a fresh TempDir holding Work, Work\Deep
 * and two files. platform::chdir moves the platform's own directory and not the process's, so
 * results are read through platform::getcwd and compared with the tree's text. One test alters the
 * shared system-call table, which TearDown puts back.
 */
#include "platform/drive.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

#include "platform/diag.h"
#include "platform/remove.h"
#include "platform/search.h"
#include "temp_dir.h"
#include "win32/calls.h"
#include "common/drives.h"
#include "win32/utf.h"

namespace platform {
namespace {

using testing_support::TempDir;

std::string cwd()
{
    char buf[dir_text_size];
    return platform::getcwd(buf, sizeof buf) ? buf : "(none)";
}

std::wstring process_cwd()
{
    // Room for the longest path Windows handles, since MAX_PATH may be too little.
    std::wstring buf(32768, L'\0');
    buf.resize(::GetCurrentDirectoryW(static_cast<DWORD>(buf.size()), buf.data()));
    return buf;
}

class DriveTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test moves or deletes
        // outside the tree.
        ASSERT_TRUE(tree.ready());
        tree.dir(L"Work");
        tree.dir(L"Work\\Deep");
        tree.file(L"Work\\Deep\\d.bak");
        tree.file(L"file.bak");
    }
    // Runs after a failed assertion too, so a replaced call does not reach the next test.
    void TearDown() override { win32::sys = win32::real_calls; }
    TempDir tree;
};

TEST_F(DriveTest, TheCurrentDriveAndDirectoryAreTheWorkingDirectorys)
{
    std::wstring here = tree.path();
    EXPECT_EQ(getdisk(), std::toupper(here[0]) - 'A');
    EXPECT_EQ(cwd(), win32::to_utf8(here));
    EXPECT_EQ(cwd().substr(1, 2), ":\\");
}

// The moves every host makes alike are the platform's contract
// (tests/common/platform_contract_test.cpp); these are Windows' own.
TEST_F(DriveTest, MovesWhateverTheCaseAndKeepsTheStoredOne)
{
    std::string to = tree.text() + "\\work\\DEEP";
    std::wstring before = process_cwd();
    ASSERT_EQ(platform::chdir(to.c_str()), 0) << to << ": " << last_error();
    EXPECT_EQ(cwd(), tree.text() + "\\Work\\Deep") << to;
    EXPECT_EQ(process_cwd(), before);  // the process's own never moves
}

TEST_F(DriveTest, RelativeMovesAndTheRoot)
{
    ASSERT_EQ(platform::chdir("Work"), 0);
    ASSERT_EQ(platform::chdir("Deep"), 0);
    ASSERT_EQ(platform::chdir(".."), 0);
    EXPECT_EQ(cwd(), tree.text() + "\\Work");
    std::string drive = tree.text().substr(0, 2);
    ASSERT_EQ(platform::chdir((drive + "Deep").c_str()), 0);  // "C:Deep", from C:'s current directory
    EXPECT_EQ(cwd(), tree.text() + "\\Work\\Deep");
    ASSERT_EQ(platform::chdir("\\"), 0);
    EXPECT_EQ(cwd(), drive + "\\");
    // The root has nothing above it: the move is refused and the directory stays.
    EXPECT_NE(platform::chdir(".."), 0);
    EXPECT_EQ(cwd(), drive + "\\");
}

TEST_F(DriveTest, RefusesAStreamAndChangesNothing)
{
    ASSERT_EQ(platform::chdir((tree.text() + "\\Work").c_str()), 0);
    // A colon after a name introduces an NTFS stream, which is no directory.
    EXPECT_EQ(platform::chdir((tree.text() + "\\Work:stream").c_str()), -1);
    EXPECT_STREQ(last_error(), "invalid directory name");
    EXPECT_EQ(cwd(), tree.text() + "\\Work");
}

TEST_F(DriveTest, ADirectoryThatIsNotTheEntryNamedIsTheEdgeOfTheDrive)
{
    // As Wine resolves a host symbolic link to a directory: the handle's
    // own name is the target's.
    win32::sys.get_info = [](HANDLE h, FILE_INFO_BY_HANDLE_CLASS what, void* out, DWORD size) -> BOOL {
        // The real call runs first and only the name it gives is altered; its result is passed on.
        BOOL ok = win32::real_calls.get_info(h, what, out, size);
        if (ok && (what == FileNameInfo || what == win32::file_normalized_name_info)) {
            auto* info = static_cast<FILE_NAME_INFO*>(out);
            // FileNameLength counts bytes and the name need not end in a null, hence the division
            // and the view.
            std::wstring_view name(info->FileName, info->FileNameLength / sizeof(wchar_t));
            // "Deep" becomes "Deex", of the same length, so the length field stays right while the
            // name no longer matches the entry asked for.
            if (name.ends_with(L"\\Deep"))
                info->FileName[name.size() - 1] = L'x';
        }
        return ok;
    };
    ASSERT_EQ(platform::chdir("Work"), 0);
    EXPECT_EQ(platform::chdir("Deep"), -1);
    EXPECT_TRUE(at_drive_edge());
    EXPECT_EQ(cwd(), tree.text() + "\\Work");
}

// Beyond 260 characters the system needs "\\?\" paths; beyond
// dir_text_size the platform enters nothing.
TEST_F(DriveTest, LongPathsWorkUpToTheRoomForTheirText)
{
    std::string text = tree.text() + "\\Work";
    std::wstring rel = L"Work";
    const std::wstring step = L"\\" + std::wstring(60, L'd');
    // Each step adds 61 characters, a backslash and 60 letters, so the loop ends with a text of
    // 638 to 698, well past 260.
    while (text.size() + 1 + step.size() < 700) {
        rel += step;
        tree.dir(rel);
        text += win32::to_utf8(step);
    }
    tree.file(rel + L"\\deep.bak");
    ASSERT_EQ(platform::chdir((tree.text() + "\\" + win32::to_utf8(rel)).c_str()), 0) << last_error();
    ffblk blk;
    // The search and the unlink get bare names, so both must resolve them against the long current
    // directory.
    ASSERT_EQ(findfirst("*.bak", &blk, 0x2F), 0);
    EXPECT_EQ(platform::unlink(blk.ff_name), 0) << last_error();
    EXPECT_FALSE(tree.exists(rel + L"\\deep.bak"));

    // The strict comparison leaves room for the terminating null: the text grows to at most
    // dir_text_size - 1.
    while (text.size() + step.size() < dir_text_size) {
        rel += step;
        tree.dir(rel);
        ASSERT_EQ(platform::chdir(win32::to_utf8(step.substr(1)).c_str()), 0) << text.size();
        text += win32::to_utf8(step);
    }
    EXPECT_EQ(cwd(), text);
    // The directory does exist, so the refusal below comes from the length alone.
    tree.dir(rel + step);
    EXPECT_EQ(platform::chdir(win32::to_utf8(step.substr(1)).c_str()), -1);
    EXPECT_STREQ(last_error(), "path too long");
    EXPECT_EQ(cwd(), text);
}

TEST_F(DriveTest, AMissingDriveIsNeverCurrent)
{
    DWORD drives = ::GetLogicalDrives();
    int missing = 0;
    // Bit 0 stands for A:, so the lowest clear bit gives the first free letter: with only C: and
    // D: in use the mask is 1100 in binary and the result is 0, for A:.
    while (missing < 26 && (drives >> missing) & 1)
        ++missing;
    ASSERT_LT(missing, 26);
    int current = getdisk();
    EXPECT_GT(setdisk(missing), current);
    EXPECT_EQ(getdisk(), current);
    std::string other = std::string(1, static_cast<char>('A' + missing)) + ":\\";
    EXPECT_EQ(platform::chdir(other.c_str()), -1);
    EXPECT_STREQ(last_error(), "no such drive");
}

// Another drive starts in the directory Windows keeps for it, as cmd.exe
// does in its "=D:" variables. The drive is a throwaway one that the
// test script maps (ZUNT_TEST_DRIVE=U).
TEST_F(DriveTest, AnotherDriveStartsWhereWindowsKeepsItsDirectory)
{
    const char* letter = std::getenv("ZUNT_TEST_DRIVE");
    if (letter == nullptr || *letter == '\0')
        GTEST_SKIP() << "no throwaway drive mapped (ZUNT_TEST_DRIVE)";
    std::wstring root = std::wstring(1, static_cast<wchar_t>(*letter)) + L":\\";
    std::wstring sub = root + L"Kept" + std::to_wstring(::GetCurrentProcessId());
    ASSERT_TRUE(::CreateDirectoryW(sub.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS);
    // For the letter U the variable is named "=U:".
    std::wstring variable = L"=" + root.substr(0, 2);
    ASSERT_TRUE(::SetEnvironmentVariableW(variable.c_str(), sub.c_str()));
    // Reset after the variable is set, so that the drive's directory is looked up afresh.
    reset_drives();
    int current = getdisk();
    setdisk(*letter - 'A');
    EXPECT_EQ(cwd(), win32::to_utf8(sub));
    setdisk(current);
    // Each drive keeps a directory of its own, so going back finds the tree again.
    EXPECT_EQ(cwd(), tree.text());
    ::SetEnvironmentVariableW(variable.c_str(), nullptr);
    // The table forgets the kept directory before it is removed, so later tests do not start
    // there.
    reset_drives();
    ::RemoveDirectoryW(sub.c_str());
}

}  // namespace
}  // namespace platform
