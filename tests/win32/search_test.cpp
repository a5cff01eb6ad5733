#include "platform/search.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/diag.h"
#include "platform/drive.h"
#include "platform/remove.h"
#include "temp_dir.h"
#include "search_names.h"
#include "win32/calls.h"
#include "win32/errors.h"
#include "win32/utf.h"

namespace platform {
namespace {

using testing_support::TempDir;

using testing_support::Names;
using testing_support::search;

// Whether the system's own search lists `name` for `pattern` (also
// through the name's 8.3 alias, where the file system makes them).
bool system_lists(const TempDir& dir, const wchar_t* pattern, const wchar_t* name)
{
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW(dir.at(pattern).c_str(), &data);
    bool found = false;
    if (find != INVALID_HANDLE_VALUE) {
        do
            found = found || std::wstring(data.cFileName) == name;
        while (::FindNextFileW(find, &data));
        ::FindClose(find);
    }
    return found;
}

bool running_on_wine()
{
    return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

class SearchTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tree.ready());
        for (const wchar_t* name : {L"a.bak", L"X.TMP", L"page.tmpl", L"notes.older", L"a.bakup",
                                    L"cake.bakery", L"a.bak.txt", L"caf\u00e9.tmp", L"\u65e5\u672c.old"})
            tree.file(name);
        tree.file(L"hid.bak", FILE_ATTRIBUTE_HIDDEN);
        tree.file(L"sys.bak", FILE_ATTRIBUTE_SYSTEM);
        tree.file(L"ro.bak", FILE_ATTRIBUTE_READONLY);
        tree.dir(L"OLD.BAK");
        tree.dir(L"hidden", FILE_ATTRIBUTE_HIDDEN);
        tree.dir(L"sub");
        tree.file(L"sub\\s1.bak");
        tree.file(L"sub\\s2.bak");
    }
    void TearDown() override
    {
        win32::sys = win32::real_calls;
        forget_trouble();
    }
    TempDir tree;
};

// The system would match the 8.3 aliases too (PAGE~1.TMP, NOTES~1.OLD);
// the search matches the long names only.
TEST_F(SearchTest, MatchesLongNamesOnlyNeverTheirShortAliases)
{
    RecordProperty("system_matches_alias", system_lists(tree, L"*.tmp", L"page.tmpl") ? "yes" : "no");
    EXPECT_EQ(search("*.tmp", 0x2F), (Names{"X.TMP", "caf\xC3\xA9.tmp"}));
    EXPECT_EQ(search("*.old", 0x2F), (Names{"\xE6\x97\xA5\xE6\x9C\xAC.old"}));
    EXPECT_EQ(search("*.bak", 0x2F), (Names{"a.bak", "hid.bak", "ro.bak", "sys.bak"}));
}

TEST_F(SearchTest, TheMaskKeepsHiddenSystemAndDirectoriesOut)
{
    EXPECT_EQ(search("*.bak", 0), (Names{"a.bak", "ro.bak"}));
    EXPECT_EQ(search("*.bak", 0x02), (Names{"a.bak", "hid.bak", "ro.bak"}));
    EXPECT_EQ(search("OLD.BAK", 0x2F), (Names{}));
    EXPECT_EQ(search("OLD.BAK", 0x10), (Names{"OLD.BAK"}));
}

TEST_F(SearchTest, AListingFailingPartWayKeepsWhatWasReadAndIsReported)
{
    static int calls;
    calls = 0;
    win32::sys.find_next = [](HANDLE find, WIN32_FIND_DATAW* data) -> BOOL {
        if (++calls > 3) {
            ::SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        return win32::real_calls.find_next(find, data);
    };
    testing::internal::CaptureStderr();
    Names found = search("*.*", 0x16);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(found.size(), 4u);
    std::erase(err, '\r');  // GoogleTest reads the capture back as text
    EXPECT_EQ(err, "zunt: " + tree.text() + ": read only in part: permission denied\n");
    EXPECT_TRUE(had_trouble());
}

struct AttributeCase {
    const wchar_t* name;
    bool directory;
    DWORD set;  // as SetFileAttributes takes them
    int dos;    // what the search shows
};

class AttributeTest : public SearchTest, public testing::WithParamInterface<AttributeCase> {};

TEST_P(AttributeTest, AreTheSystemsOwn)
{
    const AttributeCase& c = GetParam();
    if (c.directory)
        tree.dir(c.name);
    else
        tree.file(c.name);
    // Wine keeps hidden and system in an extended attribute of the host
    // file, which only root may write once the file is read-only: the
    // other attributes are set first.
    if (c.set & FILE_ATTRIBUTE_READONLY) {
        ASSERT_TRUE(::SetFileAttributesW(tree.at(c.name).c_str(),
                                         c.set & ~DWORD{FILE_ATTRIBUTE_READONLY}));
    }
    ASSERT_TRUE(::SetFileAttributesW(tree.at(c.name).c_str(), c.set));
    std::string name = win32::to_utf8(c.name);
    ffblk blk;
    ASSERT_EQ(findfirst(name.c_str(), &blk, 0x37), 0) << name;
    int got = static_cast<unsigned char>(blk.ff_attrib);
    // Wine keeps no archive bit: every file has it there.
    if (c.dos == 0x00 || c.dos == 0x01 || c.dos == 0x02 || c.dos == 0x04)
        got &= running_on_wine() ? ~0x20 : ~0;
    EXPECT_EQ(got, c.dos) << name;
    EXPECT_NE(findnext(&blk), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, AttributeTest, testing::Values(
    AttributeCase{L"plain.cps", false, FILE_ATTRIBUTE_NORMAL, 0x00},
    AttributeCase{L"arch.cps", false, FILE_ATTRIBUTE_ARCHIVE, 0x20},
    AttributeCase{L"ro.cps", false, FILE_ATTRIBUTE_READONLY, 0x01},
    AttributeCase{L"hid.cps", false, FILE_ATTRIBUTE_HIDDEN, 0x02},
    AttributeCase{L"sys.cps", false, FILE_ATTRIBUTE_SYSTEM, 0x04},
    AttributeCase{L"all.cps", false, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                         FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE, 0x27},
    // Bits that DOS never had are left out.
    AttributeCase{L"temp.cps", false, FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_ARCHIVE, 0x20},
    AttributeCase{L"dir.cps", true, FILE_ATTRIBUTE_NORMAL, 0x10},
    AttributeCase{L"hdir.cps", true, FILE_ATTRIBUTE_HIDDEN, 0x12}));

// A Windows name of 255 UTF-16 units takes up to 765 bytes of UTF-8.
TEST_F(SearchTest, ANameOfManyWideCharactersFitsTheRecord)
{
    std::wstring name(200, L'\u65e5');
    name += L".tmp";
    HANDLE h = ::CreateFileW(tree.at(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE)
        ::CloseHandle(h);
    // Wine on a Unix file system cuts the name to 255 bytes.
    if (!system_lists(tree, L"*.tmp", name.c_str()))
        GTEST_SKIP() << "the file system here takes no name of 604 bytes";
    Names found = search("*.tmp", 0x2F);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found.back().size(), 604u);
    EXPECT_EQ(platform::unlink(found.back().c_str()), 0);
    EXPECT_FALSE(tree.exists(name));
}

}  // namespace
}  // namespace platform
