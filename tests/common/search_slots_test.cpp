// The table of open searches: which records it takes for a live search.
#include "common/search_slots.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace platform {
namespace {

struct Search {
    std::string what;
};

// Runs the whole life of a search up to its record: take a slot, fill it, open it, then write its
// name into the record. The naming comes after open because opening starts a new generation, and a
// record made earlier would not match it.
ffblk opened(SearchSlots<Search>& slots, const std::string& what)
{
    Search& s = slots.take();
    s.what = what;
    slots.open(s);
    ffblk blk{};
    slots.name_in(s, &blk);
    return blk;
}

TEST(SearchSlotsTest, FindsEachOpenSearchByItsRecord)
{
    SearchSlots<Search> slots("Ztst");
    ffblk a = opened(slots, "a");
    ffblk b = opened(slots, "b");
    // Fatal checks, since the lines below dereference the result.
    ASSERT_NE(slots.named_by(&a), nullptr);
    ASSERT_NE(slots.named_by(&b), nullptr);
    EXPECT_EQ(slots.named_by(&a)->what, "a");
    EXPECT_EQ(slots.named_by(&b)->what, "b");
}

TEST(SearchSlotsTest, ARecordOfAReleasedSearchIsStale)
{
    SearchSlots<Search> slots("Ztst");
    ffblk old = opened(slots, "old");
    slots.release(*slots.named_by(&old));
    EXPECT_EQ(slots.named_by(&old), nullptr);
    // The slot is used again; the old record still names nothing.
    ffblk fresh = opened(slots, "fresh");
    EXPECT_EQ(slots.named_by(&old), nullptr);
    ASSERT_NE(slots.named_by(&fresh), nullptr);
    EXPECT_EQ(slots.named_by(&fresh)->what, "fresh");
}

TEST(SearchSlotsTest, ForeignAndBlankRecordsNameNothing)
{
    SearchSlots<Search> slots("Ztst");
    SearchSlots<Search> other("Zoth");
    ffblk mine = opened(slots, "mine");
    ffblk theirs = opened(other, "theirs");
    // Both tables were used in the same way, so the tag given to the constructor is what tells
    // their records apart.
    EXPECT_EQ(slots.named_by(&theirs), nullptr);
    EXPECT_EQ(other.named_by(&mine), nullptr);
    ffblk blank{};
    EXPECT_EQ(slots.named_by(&blank), nullptr);
    // The right tag with an index past the table.
    ffblk far = mine;
    std::uint32_t index = 1000;
    // The index sits behind the four-byte tag. Copying bytes avoids any alignment demand on the
    // reserved area.
    std::memcpy(far.ff_reserved + 4, &index, sizeof index);
    EXPECT_EQ(slots.named_by(&far), nullptr);
}

TEST(SearchSlotsTest, ASearchTakenButNotOpenIsNotLive)
{
    SearchSlots<Search> slots("Ztst");
    ffblk blk = opened(slots, "first");
    slots.release(*slots.named_by(&blk));
    Search& again = slots.take();  // the same slot, under the generation the record names
    ffblk copy = blk;
    // A matching slot is not enough: until open is called the lookup gives null, and afterwards
    // the old record is out of date.
    EXPECT_EQ(slots.named_by(&copy), nullptr);
    slots.open(again);
    EXPECT_EQ(slots.named_by(&copy), nullptr) << "a new generation";
}

TEST(SearchSlotsTest, FillsTheEntryFound)
{
    ffblk blk{};
    // The last argument, 8, is the length of "name.bak"; the time is passed before the date.
    fill_entry(&blk, attr_directory | attr_hidden, 0x1234, 0x5678, 42, "name.bak", 8);
    EXPECT_EQ(blk.ff_attrib, attr_directory | attr_hidden);
    EXPECT_EQ(blk.ff_ftime, 0x1234);
    EXPECT_EQ(blk.ff_fdate, 0x5678);
    EXPECT_EQ(blk.ff_fsize, 42);
    EXPECT_STREQ(blk.ff_name, "name.bak");
}

}  // namespace
}  // namespace platform
