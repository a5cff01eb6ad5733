/*
 * Keeps the cursor inside its window: each move that leaves a row goes through down(), which
 * reports a scroll at the bottom row.
 */
#include "common/core/cursor.h"

namespace platform {

void Cursor::resize(int width, int height)
{
    if (width > 0)
        width_ = width;
    if (height > 0)
        height_ = height;
    // Pulls the cursor back inside when the window has shrunk.
    place(row_, column_);
}

void Cursor::place(int row, int column)
{
    row_ = row < 0 ? 0 : row >= height_ ? height_ - 1 : row;
    column_ = column < 0 ? 0 : column >= width_ ? width_ - 1 : column;
}

Cursor::Move Cursor::down()
{
    if (row_ < height_ - 1) {
        ++row_;
        return next_row;
    }
    return scrolled;
}

Cursor::Move Cursor::new_line()
{
    column_ = 0;
    return down();
}

Cursor::Move Cursor::line_feed()
{
    return down();
}

Cursor::Move Cursor::advance(int columns)
{
    column_ += columns;
    // At width 80, one cell written in column 79 makes 80 and wraps.
    if (column_ < width_)
        return stayed;
    return new_line();
}

}  // namespace platform
