// What the PC's text screen shows for a run, built from the console's
// rules rather than from a captured run: 80 x 25 cells of a character
// and an attribute, and the cursor.
//
// Console text (cprintf) writes each cell in its attribute; a line feed
// moves down a row and keeps the column; a carriage return goes to the
// first column; writing the last column puts the cursor on the first
// column of the next row; past the bottom row the screen scrolls up and
// the new row is blank in the text's attribute. Text that DOS writes to
// the console (standard output, standard error) goes through the BIOS
// teletype: characters keep the attribute of the cell they land in, and
// a row it scrolls in is light grey on black (DOSBox's BIOS; a PC's
// takes the attribute under the cursor).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dos_test {

struct Cell {
    char ch = ' ';
    std::uint8_t attr = 0x07;
    bool operator==(const Cell&) const = default;
};

class DosScreen {
public:
    static constexpr int columns = 80, rows = 25;
    static constexpr std::uint8_t teletype_fill = 0x07;

    // A screen of blanks in `attr`, the cursor home.
    explicit DosScreen(std::uint8_t attr = 0x07)
        : cells_(static_cast<std::size_t>(columns * rows), Cell{' ', attr})
    {
    }

    // Console text in attribute `attr`.
    void text(std::string_view s, std::uint8_t attr)
    {
        for (char c : s) {
            if (c == '\n') {
                down(attr);
            } else if (c == '\r') {
                col_ = 0;
            } else {
                at(row_, col_) = Cell{c, attr};
                if (++col_ == columns) {
                    col_ = 0;
                    down(attr);
                }
            }
        }
    }

    // Text written by DOS to the console: characters and CR LF.
    void teletype(std::string_view s)
    {
        for (char c : s) {
            if (c == '\r') {
                col_ = 0;
            } else if (c == '\n') {
                down(teletype_fill);
            } else {
                at(row_, col_).ch = c;
                if (++col_ == columns) {
                    col_ = 0;
                    down(teletype_fill);
                }
            }
        }
    }

    // A standard-output line break on the console.
    void crlf() { teletype("\r\n"); }

    // A diagnostic on standard error. It starts on a row of its own: the
    // console ends a partial row, scrolling in a row in its current
    // attribute `console_attr` if it must.
    void diagnostic(std::string_view line, std::uint8_t console_attr)
    {
        if (col_ != 0) {
            col_ = 0;
            down(console_attr);
        }
        teletype(line);
        teletype("\r\n");
    }

    Cell& at(int row, int col) { return cells_[static_cast<std::size_t>(row * columns + col)]; }
    const Cell& at(int row, int col) const
    {
        return cells_[static_cast<std::size_t>(row * columns + col)];
    }
    int row() const { return row_; }
    int column() const { return col_; }
    void set_cursor(int row, int col)
    {
        row_ = row;
        col_ = col;
    }

    // Row `n` (from 0) as text, without trailing blanks.
    std::string text_of(int n) const
    {
        std::string r;
        for (int c = 0; c < columns; ++c)
            r += at(n, c).ch;
        r.erase(r.find_last_not_of(' ') + 1);
        return r;
    }

private:
    void down(std::uint8_t fill)
    {
        if (row_ < rows - 1) {
            ++row_;
            return;
        }
        cells_.erase(cells_.begin(), cells_.begin() + columns);
        cells_.insert(cells_.end(), static_cast<std::size_t>(columns), Cell{' ', fill});
    }

    std::vector<Cell> cells_;
    int row_ = 0, col_ = 0;
};

}  // namespace dos_test
