// The PC's cursor rules: where each move leaves the cursor, and when the
// window scrolls, on a window of 4 x 3 cells.
#include "common/core/cursor.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// One move and where it must lead. Positions count from 0, so the window has rows 0 to 2 and
// columns 0 to 3.
struct MoveCase {
    const char* what;
    int row, column;          // the cursor before
    char move;                // 'n' new line, 'f' line feed, 'r' carriage return, 'a' advance
    int columns;              // for 'a'
    Cursor::Move result;
    int row_after, column_after;
};

class CursorMoves : public testing::TestWithParam<MoveCase> {};

TEST_P(CursorMoves, LeaveTheCursorWhereThePcDoes)
{
    const MoveCase& c = GetParam();
    Cursor cursor(4, 3);
    cursor.place(c.row, c.column);
    // A carriage return reports no result, so its case expects this starting value.
    Cursor::Move result = Cursor::stayed;
    switch (c.move) {
    case 'n': result = cursor.new_line(); break;
    case 'f': result = cursor.line_feed(); break;
    case 'r': cursor.carriage_return(); break;
    case 'a': result = cursor.advance(c.columns); break;
    }
    EXPECT_EQ(result, c.result) << c.what;
    EXPECT_EQ(cursor.row(), c.row_after) << c.what;
    EXPECT_EQ(cursor.column(), c.column_after) << c.what;
}

// An advance ends the row as soon as it reaches the width: 0 + 3 stops in column 3, while 3 + 1
// and 2 + 2 both make 4 and wrap. On the bottom row the result is scrolled and the row number
// stays 2, because the contents move instead of the cursor.
INSTANTIATE_TEST_SUITE_P(
    Table, CursorMoves,
    testing::Values(
        MoveCase{"a line feed keeps the column", 0, 2, 'f', 0, Cursor::next_row, 1, 2},
        MoveCase{"a line feed on the bottom row scrolls", 2, 2, 'f', 0, Cursor::scrolled, 2, 2},
        MoveCase{"a new line goes to the first column", 1, 3, 'n', 0, Cursor::next_row, 2, 0},
        MoveCase{"a new line on the bottom row scrolls", 2, 1, 'n', 0, Cursor::scrolled, 2, 0},
        MoveCase{"a carriage return stays on the row", 1, 3, 'r', 0, Cursor::stayed, 1, 0},
        MoveCase{"cells short of the last column", 0, 0, 'a', 3, Cursor::stayed, 0, 3},
        MoveCase{"the last column ends the row at once", 0, 3, 'a', 1, Cursor::next_row, 1, 0},
        MoveCase{"the last column of the bottom row scrolls", 2, 2, 'a', 2, Cursor::scrolled, 2, 0}));

TEST(CursorTest, StaysInsideTheWindow)
{
    // With no earlier size to keep, sizes that are not positive become 80 x 25. The resize at the
    // end has one, and keeps it.
    Cursor cursor(0, -1);
    EXPECT_EQ(cursor.width(), 80);
    EXPECT_EQ(cursor.height(), 25);
    cursor.place(30, 90);
    EXPECT_EQ(cursor.row(), 24);
    EXPECT_EQ(cursor.column(), 79);
    // Shrinking the window moves the cursor too: 24 and 79 lie outside 10 rows of 40 and become 9
    // and 39.
    cursor.resize(40, 10);
    EXPECT_EQ(cursor.row(), 9);
    EXPECT_EQ(cursor.column(), 39);
    // The cursor's own cell counts as room: 40 - 39 = 1.
    EXPECT_EQ(cursor.room(), 1);
    cursor.resize(0, 0);
    EXPECT_EQ(cursor.width(), 40) << "a size that is not positive changes nothing";
}

}  // namespace
}  // namespace platform
