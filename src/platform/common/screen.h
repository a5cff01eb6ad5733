// The console's cursor model, turning console text into terminal bytes.
//
// The PC screen and a terminal differ in two ways that show: a PC line
// feed keeps the column (a terminal's usually returns to the first), and
// a PC cursor moves to the next row as soon as the last column is
// written (a terminal defers that until the next character). The model
// tracks the cursor itself, by the PC's rules (core/cursor.h), and
// writes what makes the terminal agree.
#pragma once

#include <string>
#include <string_view>

#include "common/core/cursor.h"

namespace platform {

class Screen {
public:
    // `escapes`: whether the target understands colour and cursor
    // sequences; without them the column is kept with blanks.
    // `terminal`: whether rows end with CR LF (a terminal) or LF (a file).
    Screen(int width, int height, int normattr, bool escapes, bool terminal);

    void set_size(int width, int height) { cursor_.resize(width, height); }
    int width() const { return cursor_.width(); }
    int height() const { return cursor_.height(); }
    int column() const { return cursor_.column(); }  // counted from 0
    int row() const { return cursor_.row(); }        // counted from 0
    int attribute() const { return attr_; }
    void set_attribute(int attr) { attr_ = attr & 0xFF; }

    // Appends to `out` the bytes that show `text` at the cursor in the
    // current attribute. `literal` text (the program's own) may hold line
    // feeds and carriage returns, which act as on the PC; anything else
    // is data and shown visibly.
    void put(std::string& out, std::string_view text, bool literal);
    // Appends `count` blanks.
    void pad(std::string& out, int count);

    // Something else (standard output on the same terminal, a
    // diagnostic) has moved the cursor to the first column of the next
    // row.
    void note_line_break();
    // Something else has written a line of `columns` display columns and
    // its line break: it took as many rows as its width needs, and the
    // line break ended the last of them.
    void note_line(int columns);
    // Ends the current row if the cursor is not at its start, so that
    // foreign text begins on a row of its own.
    void end_partial_row(std::string& out);

    // Appends what puts the terminal back in its own colours, if needed;
    // console text after it is shown in its attribute again.
    void finish(std::string& out);

private:
    void line_feed(std::string& out);
    void carriage_return(std::string& out);
    void next_row(std::string& out);
    // What ends a row on the target: the cursor is on the next one.
    const char* row_end() const { return terminal_ ? "\r\n" : "\n"; }
    void put_glyph(std::string& out, std::string_view bytes, int columns);
    void apply_attribute(std::string& out);

    Cursor cursor_;
    int normattr_;
    bool escapes_, terminal_;
    int attr_;
    int shown_attr_;  // what the terminal is set to now
};

}  // namespace platform
