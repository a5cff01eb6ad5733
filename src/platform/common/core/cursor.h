// The PC's cursor rules, which every console follows: a line feed moves
// down one row and keeps the column; a carriage return goes to the
// first column; writing the last column of a row puts the cursor on the
// first column of the next row at once; moving down from the bottom row
// scrolls the window up by one row, the cursor staying on the bottom
// row. The cursor only counts; what a move shows is the console's job.
// Freestanding (see core/console_format.h).
#pragma once

namespace platform {

class Cursor {
public:
    // What a move did, beyond the cursor's own position.
    enum Move { stayed, next_row, scrolled };

    // A window of `width` x `height` cells (80 x 25 for sizes that are
    // not positive), the cursor home.
    constexpr Cursor(int width, int height)
        : width_(width > 0 ? width : 80), height_(height > 0 ? height : 25)
    {
    }

    int width() const { return width_; }
    int height() const { return height_; }
    int row() const { return row_; }        // counted from 0
    int column() const { return column_; }  // counted from 0
    // The cells left in the row, the cursor's own included.
    int room() const { return width_ - column_; }

    // A new size, in which the cursor stays (moved in if it must); sizes
    // that are not positive change nothing.
    void resize(int width, int height);
    // Puts the cursor at `row`, `column`, within the window.
    void place(int row, int column);

    // To the first column of the next row.
    Move new_line();
    Move line_feed();
    void carriage_return() { column_ = 0; }
    // `columns` cells written at the cursor (at most room()): at the end
    // of the row the cursor is on the next one.
    Move advance(int columns);

private:
    Move down();

    int width_, height_;
    int row_ = 0, column_ = 0;
};

}  // namespace platform
