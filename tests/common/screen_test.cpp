/*
 * Feeds text to Screen and compares the exact bytes it produces for the terminal, along with the
 * cursor position it tracks. Each test appends to one shared string, so a check sees the output of
 * all earlier calls unless the test clears it first. Cursor and colour state also carry over from
 * call to call within a test.
 */
#include "common/screen.h"

#include <gtest/gtest.h>
#include <string>

namespace platform {
namespace {

// A 10-column screen makes the edge easy to reach.
class ScreenTest : public testing::Test {
protected:
    Screen term{10, 4, 0x07, true, true};
    Screen plain{10, 4, 0x07, false, false};
    std::string out;
};

TEST_F(ScreenTest, LineFeedKeepsTheColumn)
{
    term.put(out, "abc\nd", true);
    // CR LF lands on column 0, so the cursor is moved right by 3 to where "abc" ended; "d" then
    // makes the column 4.
    EXPECT_EQ(out, "abc\r\n\x1b[3Cd");
    EXPECT_EQ(term.column(), 4);
    EXPECT_EQ(term.row(), 1);
}

TEST_F(ScreenTest, LineFeedKeepsTheColumnWithBlanksWithoutEscapes)
{
    plain.put(out, "abc\nd", true);
    EXPECT_EQ(out, "abc\n   d");
}

TEST_F(ScreenTest, LineFeedAtTheFirstColumnOnlyMovesDown)
{
    term.put(out, "\nx", true);
    EXPECT_EQ(out, "\r\nx");
}

TEST_F(ScreenTest, CarriageReturnGoesToTheFirstColumn)
{
    term.put(out, "abc\rd", true);
    EXPECT_EQ(out, "abc\rd");
    EXPECT_EQ(term.column(), 1);
}

TEST_F(ScreenTest, WritingTheLastColumnEndsTheRowAtOnce)
{
    term.put(out, "0123456789", true);
    EXPECT_EQ(out, "0123456789\r\n");
    EXPECT_EQ(term.column(), 0);
    EXPECT_EQ(term.row(), 1);
}

TEST_F(ScreenTest, LongTextWrapsAtTheEdge)
{
    term.put(out, "0123456789abc", true);
    EXPECT_EQ(out, "0123456789\r\nabc");
    EXPECT_EQ(term.column(), 3);
}

TEST_F(ScreenTest, AWideCharacterThatDoesNotFitStartsTheNextRow)
{
    term.put(out, "012345678\u6587", true);
    // Nine digits leave one free column and the character needs two, so a blank fills the row
    // before the break.
    EXPECT_EQ(out, "012345678 \r\n\u6587");
    EXPECT_EQ(term.column(), 2);
}

TEST_F(ScreenTest, DataIsNeverControl)
{
    term.put(out, "a\nb\x1b", false);
    // Each control byte becomes a one-column picture, hence four columns and no row change.
    EXPECT_EQ(out, "a\u240ab\u241b");
    EXPECT_EQ(term.row(), 0);
    EXPECT_EQ(term.column(), 4);
}

TEST_F(ScreenTest, PaddingWrapsLikeText)
{
    term.put(out, "12345678", true);
    term.pad(out, 4);
    EXPECT_EQ(out, "12345678  \r\n  ");
    EXPECT_EQ(term.column(), 2);
}

TEST_F(ScreenTest, RowsStopAtTheBottomWhereTheScreenScrolls)
{
    term.put(out, "\n\n\n\n\n", true);
    EXPECT_EQ(term.row(), 3);
}

TEST_F(ScreenTest, ForeignLineBreaksAreTracked)
{
    term.put(out, "abc", true);
    term.note_line_break();
    EXPECT_EQ(term.column(), 0);
    EXPECT_EQ(term.row(), 1);
    out.clear();
    term.end_partial_row(out);
    EXPECT_EQ(out, "");
    term.put(out, "x", true);
    term.end_partial_row(out);
    EXPECT_EQ(out, "x\r\n");
}

TEST_F(ScreenTest, ColoursChangeOnlyWhenTheAttributeDoes)
{
    term.set_attribute(0x0D);
    term.put(out, "a", true);
    term.put(out, "b", true);
    term.set_attribute(0x07);
    term.put(out, "c", true);
    // "b" needs no sequence because the attribute is unchanged; returning to the start attribute
    // 0x07 is a plain reset.
    EXPECT_EQ(out, "\x1b[0;95mab\x1b[0mc");
}

TEST_F(ScreenTest, ScrolledInRowsTakeTheCurrentBackground)
{
    term.set_attribute(0x47);
    term.put(out, "\n", true);
    // The colour goes out before the line break, so a row scrolled in by that break already has
    // the red background.
    EXPECT_EQ(out, "\x1b[0;41m\r\n");
}

TEST_F(ScreenTest, FinishRestoresTheTerminalsColoursOnlyWhenChanged)
{
    term.finish(out);
    EXPECT_EQ(out, "");
    term.set_attribute(0x0E);
    term.put(out, "y", true);
    out.clear();
    term.finish(out);
    EXPECT_EQ(out, "\x1b[0m");
}

TEST_F(ScreenTest, NoEscapesMeansNoColours)
{
    plain.set_attribute(0x0D);
    plain.put(out, "a", true);
    plain.finish(out);
    EXPECT_EQ(out, "a");
}

}  // namespace
}  // namespace platform
