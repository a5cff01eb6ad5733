// The platform's API as every host must keep it, on a throwaway tree
// that the platform takes for its current drive (platform_drive.h). The
// same tests run natively on POSIX and under Wine for Windows; what only
// one host does is tested in its own folder.
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "common/search_state.h"
#include "platform/diag.h"
#include "platform/remove.h"
#include "platform/search.h"
#include "platform_drive.h"

namespace platform {
namespace {

using testing_support::PlatformDrive;

using Names = std::vector<std::string>;

// The names a search with `pattern` and `mask` returns.
Names search(const char* pattern, int mask)
{
    Names found;
    ffblk blk;
    for (int done = findfirst(pattern, &blk, mask); done == 0; done = findnext(&blk))
        found.push_back(blk.ff_name);
    return found;
}

class Contract : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(drive.ready());
        drive.file("a.bak");
        drive.file("B.bak");
        drive.read_only_file("ro.bak");
        drive.file("x.bak");
        drive.file("sized.cps", "12345");
        drive.dir("OLD.BAK");
        drive.dir("sub");
        drive.file("sub/s1.bak");
    }
    PlatformDrive drive;
};

TEST_F(Contract, FillsSizeAndDate)
{
    ffblk blk;
    ASSERT_EQ(findfirst("sized.cps", &blk, 0), 0);
    EXPECT_EQ(blk.ff_fsize, 5);
    EXPECT_GE(blk.ff_fdate >> 9, 2020 - 1980);
    EXPECT_NE(findnext(&blk), 0);
}

TEST_F(Contract, NothingFoundHoldsNoSearch)
{
    std::size_t before = live_searches();
    ffblk blk;
    EXPECT_NE(findfirst("*.none", &blk, 0x2F), 0);
    EXPECT_EQ(live_searches(), before);
}

TEST_F(Contract, ARecordThatHoldsNoSearchFindsNothing)
{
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
    ASSERT_EQ(findfirst("*.bak", &other, 0x2F), 0);  // may reuse the slot
    EXPECT_NE(findnext(&blk), 0);
    while (findnext(&other) == 0) {
    }
}

TEST_F(Contract, ALaterSearchNeverReturnsWhatWasRemoved)
{
    for (const std::string& name : search("*.bak", 0x2F))
        platform::unlink(name.c_str());
    EXPECT_EQ(search("*.bak", 0x2F), (Names{"ro.bak"}));
}

struct UnlinkCase {
    const char* name;
    const char* reason;  // when refused; nullptr when removed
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
        EXPECT_STREQ(last_error(), c.reason) << c.name;
    }
    EXPECT_EQ(drive.exists(c.name), c.stays) << c.name;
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

}  // namespace
}  // namespace platform
