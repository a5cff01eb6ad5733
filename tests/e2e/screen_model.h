// What a console of the program's kind shows for a run of text, built
// from its rules rather than from captured output: text flows at the
// cursor; writing the last column puts the cursor on the first column of
// the next row; a line feed in the program's text moves down one row and
// keeps the column; a CR LF on standard output, when that reaches the
// screen, goes to the first column of the next row.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

class ScreenModel {
public:
    explicit ScreenModel(int width = 80, int height = 25)
        : width_(width), rows_(static_cast<std::size_t>(height), std::string())
    {
    }

    // Console text, written at the cursor.
    void text(std::string_view s)
    {
        for (char c : s) {
            if (c == '\n') {
                down();
                continue;
            }
            std::string& r = rows_.at(static_cast<std::size_t>(row_));
            if (static_cast<int>(r.size()) <= col_)
                r.resize(static_cast<std::size_t>(col_) + 1, ' ');
            r[static_cast<std::size_t>(col_)] = c;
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

    // Row `n`, counted from 1, without trailing blanks.
    std::string row(int n) const
    {
        std::string r = rows_.at(static_cast<std::size_t>(n - 1));
        r.erase(r.find_last_not_of(' ') + 1);
        return r;
    }

    int height() const { return static_cast<int>(rows_.size()); }

private:
    void down()
    {
        if (++row_ >= static_cast<int>(rows_.size()))
            throw std::logic_error("the expected screen would scroll; use fewer lines");
    }

    int width_;
    int row_ = 0, col_ = 0;
    std::vector<std::string> rows_;
};

}  // namespace e2e
