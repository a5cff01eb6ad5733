/*
 * Checks on real files that platform::unlink removes the entry named and nothing else, and that a
 * refusal leaves the file there and gives its reason through last_error(). Each test gets a new
 * tree from SetUp. The table covers which names are taken; the single tests cover a file in use, a
 * name that does not match the open handle, and a failing system call. The last two replace an
 * entry of win32::sys, which the tests share, so TearDown must put the real calls back.
 */
#include "platform/remove.h"

#include <gtest/gtest.h>

#include "platform/diag.h"
#include "platform/search.h"
#include "temp_dir.h"
#include "win32/calls.h"
#include "win32/unique_handle.h"

namespace platform {
namespace {

using testing_support::TempDir;

class RemoveTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tree.ready());
        tree.file(L"a.bak");
        tree.file(L"hid.bak", FILE_ATTRIBUTE_HIDDEN);
        tree.file(L"sys.bak", FILE_ATTRIBUTE_SYSTEM);
        tree.file(L"ro.bak", FILE_ATTRIBUTE_READONLY);
        tree.file(L"caf\u00e9.tmp");
        tree.dir(L"OLD.BAK");
        tree.dir(L"sub");
        tree.file(L"sub\\s.bak");
        tree.file(L"x.bak");
    }
    void TearDown() override { win32::sys = win32::real_calls; }
    TempDir tree;
};

struct UnlinkCase {
    const char* name;
    const wchar_t* wide;  // the same name, to look for it
    // Null means that the removal must succeed.
    const char* reason;   // when refused
};

class UnlinkTest : public RemoveTest, public testing::WithParamInterface<UnlinkCase> {};

TEST_P(UnlinkTest, RemovesOnlyWhatItMay)
{
    const UnlinkCase& c = GetParam();
    // Taken before the call, so that a refusal is checked as having changed nothing.
    bool existed = tree.exists(c.wide);
    int result = platform::unlink(c.name);
    if (c.reason == nullptr) {
        EXPECT_EQ(result, 0) << c.name << ": " << last_error();
        EXPECT_FALSE(tree.exists(c.wide)) << c.name;
    } else {
        EXPECT_EQ(result, -1) << c.name;
        EXPECT_STREQ(last_error(), c.reason) << c.name;
        EXPECT_EQ(tree.exists(c.wide), existed) << c.name;
    }
    // No row may remove these: a path followed, or a name cut at its colon, would hit one of them.
    EXPECT_TRUE(tree.exists(L"sub\\s.bak"));
    EXPECT_TRUE(tree.exists(L"x.bak"));
}

// C3 A9 is the UTF-8 form of U+00E9; C0 80 is an overlong NUL, which is not valid UTF-8.
INSTANTIATE_TEST_SUITE_P(Table, UnlinkTest, testing::Values(
    UnlinkCase{"hid.bak", L"hid.bak", nullptr},
    UnlinkCase{"sys.bak", L"sys.bak", nullptr},
    UnlinkCase{"caf\xC3\xA9.tmp", L"caf\u00e9.tmp", nullptr},
    UnlinkCase{"sub\\s.bak", L"sub\\s.bak", "not a file name"},
    UnlinkCase{"x.bak:stream", L"x.bak", "not a file name"},
    UnlinkCase{"x\xC0\x80.bak", L"x.bak", "not a file name"}));

// Without "\\?\" the system would drop the trailing full stop and remove
// x.bak instead.
TEST_F(RemoveTest, ANameEndingInAFullStopIsThatName)
{
    // Should the full stop be dropped, CREATE_NEW finds the x.bak of SetUp and fails, and the test
    // is skipped.
    HANDLE h = ::CreateFileW(tree.at(L"x.bak.").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        GTEST_SKIP() << "the file system here takes no such name";
    ::CloseHandle(h);
    EXPECT_EQ(platform::unlink("x.bak."), 0) << last_error();
    EXPECT_FALSE(tree.exists(L"x.bak."));
    EXPECT_TRUE(tree.exists(L"x.bak"));
}

TEST_F(RemoveTest, AFileOpenWithoutDeleteSharingIsInUse)
{
    win32::UniqueHandle held(::CreateFileW(tree.at(L"a.bak").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                           nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    EXPECT_EQ(platform::unlink("a.bak"), -1);
    EXPECT_STREQ(last_error(), "in use");
    // A deletion left pending would take effect once this handle closes, so the check comes after.
    held.reset();
    EXPECT_TRUE(tree.exists(L"a.bak"));
}

// Wine opens what a host symbolic link leads to whatever the flags say;
// the handle's own name then differs from the entry's.
TEST_F(RemoveTest, AFileThatIsNotTheEntryNamedIsLeftAlone)
{
    win32::sys.get_info = [](HANDLE h, FILE_INFO_BY_HANDLE_CLASS what, void* out, DWORD size) -> BOOL {
        BOOL ok = win32::real_calls.get_info(h, what, out, size);
        if (ok && (what == FileNameInfo || what == win32::file_normalized_name_info)) {
            auto* info = static_cast<FILE_NAME_INFO*>(out);
            // FileNameLength counts bytes and the name need not end in a null: "\a.bak" is 12
            // bytes, 6 characters.
            std::wstring_view name(info->FileName, info->FileNameLength / sizeof(wchar_t));
            if (name.ends_with(L"\\a.bak"))
                info->FileName[name.size() - 1] = L'x';  // another file, a.bax
        }
        return ok;
    };
    EXPECT_EQ(platform::unlink("a.bak"), -1);
    EXPECT_STREQ(last_error(), "symbolic link");
    EXPECT_TRUE(tree.exists(L"a.bak"));
}

TEST_F(RemoveTest, AFailedRemovalSaysWhy)
{
    // Only the call's failure is made up; the reason must come from the error code set here.
    win32::sys.set_info = [](HANDLE, FILE_INFO_BY_HANDLE_CLASS, void*, DWORD) -> BOOL {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    };
    EXPECT_EQ(platform::unlink("a.bak"), -1);
    EXPECT_STREQ(last_error(), "permission denied");
    EXPECT_TRUE(tree.exists(L"a.bak"));
}

}  // namespace
}  // namespace platform
