/*
 * Checks, by a table and by worked times, how a file's name and mode become a DOS attribute value
 * and how a time becomes packed DOS date and time words.
 */
#include "posix/attributes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace platform::posix {
namespace {

struct AttrCase {
    const char* name;
    mode_t mode;
    int attrib;
};

class AttributesTest : public testing::TestWithParam<AttrCase> {};

TEST_P(AttributesTest, Maps)
{
    const AttrCase& c = GetParam();
    EXPECT_EQ(attributes_of(c.name, c.mode), c.attrib) << c.name << " " << std::oct << c.mode;
}

// The bits add up: 0x20 file, 0x10 directory, 0x02 leading dot, 0x01 no write bit for anyone. A
// directory never gets 0x01, so .dir with 0555 gives 0x12.
INSTANTIATE_TEST_SUITE_P(Table, AttributesTest, testing::Values(
    AttrCase{"a.bak", S_IFREG | 0644, 0x20},
    AttrCase{"a.bak", S_IFREG | 0444, 0x21},
    AttrCase{"a.bak", S_IFREG | 0400, 0x21},
    AttrCase{"a.bak", S_IFREG | 0200, 0x20},  // someone may still write it
    AttrCase{"a.bak", S_IFREG | 0002, 0x20},
    AttrCase{".a.bak", S_IFREG | 0644, 0x22},
    AttrCase{"dir", S_IFDIR | 0755, 0x10},
    AttrCase{".dir", S_IFDIR | 0555, 0x12},
    AttrCase{"link", S_IFLNK | 0777, 0x20},   // a link is a plain file
    AttrCase{".link", S_IFLNK | 0777, 0x22},
    AttrCase{"fifo", S_IFIFO | 0644, -1},
    AttrCase{"sock", S_IFSOCK | 0644, -1},
    AttrCase{"tty", S_IFCHR | 0620, -1},
    AttrCase{"disk", S_IFBLK | 0660, -1}));

TEST(DosDateTime, PacksLocalTime)
{
    struct tm tm = {};
    tm.tm_year = 2024 - 1900;
    tm.tm_mon = 2;
    tm.tm_mday = 15;
    tm.tm_hour = 13;
    tm.tm_min = 45;
    tm.tm_sec = 31;
    // Lets mktime decide on daylight saving, so the hour stays 13 in any zone.
    tm.tm_isdst = -1;
    unsigned short date, time;
    dos_date_time(mktime(&tm), date, time);
    EXPECT_EQ(date, (44 << 9) | (3 << 5) | 15);
    // Seconds are kept in twos, so 31 becomes 15.
    EXPECT_EQ(time, (13 << 11) | (45 << 5) | 15);
}

TEST(DosDateTime, ClampsTimesBefore1980)
{
    unsigned short date, time;
    dos_date_time(0, date, time);
    // The year field counts from 1980, while month and day start at 1.
    EXPECT_EQ(date, (0 << 9) | (1 << 5) | 1);
    EXPECT_EQ(time, 0);
}

}  // namespace
}  // namespace platform::posix
