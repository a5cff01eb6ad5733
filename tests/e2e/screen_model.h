// What a console of the program's kind shows for a run of text, built
// from its rules rather than from captured output: text flows at the
// cursor; writing the last column puts the cursor on the first column of
// the next row; a line feed in the program's text moves down one row and
// keeps the column; a CR LF on standard output, when that reaches the
// screen, goes to the first column of the next row.
//
// Each character (one UTF-8 sequence) takes one column; the model knows
// no wide characters. Every cell remembers the foreground it was written
// in, 0 standing for the terminal's own colour.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

class ScreenModel {
public:
    explicit ScreenModel(int width = 80, int height = 25)
        : width_(width), rows_(static_cast<std::size_t>(height))
    {
    }

    // Console text in foreground `fg`, written at the cursor.
    void text(std::string_view s, int fg = 0)
    {
        for (std::size_t i = 0; i < s.size();) {
            if (s[i] == '\n') {
                down();
                ++i;
                continue;
            }
            std::size_t len = 1;
            while (i + len < s.size() && (static_cast<unsigned char>(s[i + len]) & 0xC0) == 0x80)
                ++len;
            put(s.substr(i, len), fg);
            i += len;
            if (++col_ == width_) {
                col_ = 0;
                down();
            }
        }
    }

    // A CR LF from standard output on the same terminal.
    void crlf()
    {
        col_ = 0;
        down();
    }

    // A line another writer (a diagnostic on standard error) puts on the
    // same terminal, starting at the first column: the terminal wraps it
    // only when a character no longer fits, and it ends with CR LF.
    void foreign_line(std::string_view s)
    {
        if (col_ != 0)
            throw std::logic_error("a foreign line must start at the first column");
        bool pending = false;
        for (char c : s) {
            if (pending) {
                down();
                pending = false;
            }
            put(std::string_view(&c, 1), 0);
            if (++col_ == width_) {
                col_ = 0;
                pending = true;
            }
        }
        crlf();
    }

    // Row `n`, counted from 1, without trailing blanks.
    std::string row(int n) const
    {
        std::string r;
        for (const Cell& cell : rows_.at(static_cast<std::size_t>(n - 1)))
            r += cell.glyph;
        r.erase(r.find_last_not_of(' ') + 1);
        return r;
    }

    // The foreground of row `n`, column `c` (both from 1); 0 for a cell
    // never written.
    int fg(int n, int c) const
    {
        const std::vector<Cell>& r = rows_.at(static_cast<std::size_t>(n - 1));
        return c >= 1 && c <= static_cast<int>(r.size()) ? r[static_cast<std::size_t>(c - 1)].fg
                                                         : 0;
    }

    int column() const { return col_; }  // the cursor's, counted from 0
    int width() const { return width_; }
    int height() const { return static_cast<int>(rows_.size()); }

private:
    struct Cell {
        std::string glyph = " ";
        int fg = 0;
    };

    void put(std::string_view glyph, int fg)
    {
        std::vector<Cell>& r = rows_.at(static_cast<std::size_t>(row_));
        if (static_cast<int>(r.size()) <= col_)
            r.resize(static_cast<std::size_t>(col_) + 1);
        r[static_cast<std::size_t>(col_)] = Cell{std::string(glyph), fg};
    }

    void down()
    {
        if (++row_ >= static_cast<int>(rows_.size()))
            throw std::logic_error("the expected screen would scroll; use fewer lines");
    }

    int width_;
    int row_ = 0, col_ = 0;
    std::vector<std::vector<Cell>> rows_;
};

}  // namespace e2e
