#include "win32/directory.h"

#include <gtest/gtest.h>

#include "win32/attributes.h"

namespace platform::win32 {
namespace {

struct EntryCase {
    const wchar_t* final;
    const wchar_t* dir_final;
    const wchar_t* name;
    bool same;
};

class EntryTest : public testing::TestWithParam<EntryCase> {};

TEST_P(EntryTest, TellsWhetherAHandleIsTheEntryNamed)
{
    const EntryCase& c = GetParam();
    EXPECT_EQ(is_entry_of(c.final, c.dir_final, c.name), c.same)
        << testing::PrintToString(std::wstring(c.final));
}

INSTANTIATE_TEST_SUITE_P(Table, EntryTest, testing::Values(
    EntryCase{L"\\Device\\V\\Work\\a.bak", L"\\Device\\V\\Work", L"a.bak", true},
    EntryCase{L"\\Device\\V\\Work\\A.BAK", L"\\Device\\V\\Work", L"a.bak", true},
    EntryCase{L"\\Device\\V\\a.bak", L"\\Device\\V\\", L"a.bak", true},
    // What a link leads to, elsewhere or beside it.
    EntryCase{L"\\Device\\V\\Work\\target", L"\\Device\\V\\Work", L"a.bak", false},
    EntryCase{L"\\Device\\V\\Other\\a.bak", L"\\Device\\V\\Work", L"a.bak", false},
    EntryCase{L"\\Device\\V\\Work\\x\\a.bak", L"\\Device\\V\\Work", L"a.bak", false},
    EntryCase{L"\\Device\\V\\Worka.bak", L"\\Device\\V\\Work", L"a.bak", false},
    EntryCase{L"\\Device\\V\\Work", L"\\Device\\V\\Work", L"a.bak", false},
    EntryCase{L"\\Device\\V\\Work\\", L"\\Device\\V\\Work", L"a.bak", false},
    // Wine tells "a.bak." as "a.bak", as the Win32 namespace would.
    EntryCase{L"\\Device\\V\\Work\\a.bak", L"\\Device\\V\\Work", L"a.bak.", true},
    // Without the system's word on the directory there is nothing to
    // compare; without it on the entry alone, something is amiss.
    EntryCase{L"", L"\\Device\\V\\Work", L"a.bak", false},
    EntryCase{L"\\Device\\V\\Work\\x", L"", L"a.bak", true}));

TEST(DirectoryTest, JoinsAndNamesPaths)
{
    EXPECT_EQ(join_path(L"\\\\?\\C:\\", L"A"), L"\\\\?\\C:\\A");
    EXPECT_EQ(join_path(L"\\\\?\\C:\\A", L"B"), L"\\\\?\\C:\\A\\B");
    EXPECT_EQ(stored_name(L"\\Device\\V\\Work", L"work"), L"Work");
    EXPECT_EQ(stored_name(L"", L"work"), L"work");
    EXPECT_EQ(stored_name(L"\\Device\\V\\x.bak", L"x.bak."), L"x.bak.");
}

struct AttributesCase {
    DWORD attributes;
    DWORD tag;
    int dos;
};

class AttributesTest : public testing::TestWithParam<AttributesCase> {};

TEST_P(AttributesTest, AreTheDosBits)
{
    const AttributesCase& c = GetParam();
    EXPECT_EQ(attributes_of(c.attributes, c.tag), c.dos) << std::hex << c.attributes;
}

INSTANTIATE_TEST_SUITE_P(Table, AttributesTest, testing::Values(
    AttributesCase{FILE_ATTRIBUTE_NORMAL, 0, 0x00},
    AttributesCase{FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY, 0, 0x21},
    AttributesCase{FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY, 0, 0x16},
    AttributesCase{FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_COMPRESSED | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED |
                       FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_SPARSE_FILE, 0, 0x20},
    // A link is a file or a directory like any other here; the drive
    // table refuses to enter one.
    AttributesCase{FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_MOUNT_POINT, 0x10},
    AttributesCase{FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_SYMLINK, 0x20},
    AttributesCase{FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT, reparse_tag_af_unix, -1}));

}  // namespace
}  // namespace platform::win32
