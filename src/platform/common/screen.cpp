#include "common/screen.h"

#include "common/sgr.h"
#include "common/visible_text.h"

namespace platform {

Screen::Screen(int width, int height, int normattr, bool escapes, bool terminal)
    : width_(width > 0 ? width : 80),
      height_(height > 0 ? height : 25),
      normattr_(normattr),
      escapes_(escapes),
      terminal_(terminal),
      attr_(normattr),
      shown_attr_(normattr)
{
}

void Screen::set_size(int width, int height)
{
    if (width > 0)
        width_ = width;
    if (height > 0)
        height_ = height;
    if (column_ >= width_)
        column_ = width_ - 1;
    if (row_ >= height_)
        row_ = height_ - 1;
}

void Screen::apply_attribute(std::string& out)
{
    if (escapes_ && attr_ != shown_attr_) {
        out += sgr_for(attr_, normattr_);
        shown_attr_ = attr_;
    }
}

// Moves to the first column of the next row; at the bottom the terminal
// scrolls, and the row it brings in takes the current background.
void Screen::next_row(std::string& out)
{
    out += terminal_ ? "\r\n" : "\n";
    column_ = 0;
    if (row_ < height_ - 1)
        ++row_;
}

void Screen::line_feed(std::string& out)
{
    int keep = column_;
    apply_attribute(out);
    next_row(out);
    if (keep == 0)
        return;
    if (escapes_)
        out += "\x1b[" + std::to_string(keep) + "C";
    else
        out.append(static_cast<std::size_t>(keep), ' ');
    column_ = keep;
}

void Screen::carriage_return(std::string& out)
{
    if (column_ == 0)
        return;
    out += '\r';
    column_ = 0;
}

void Screen::put_glyph(std::string& out, std::string_view bytes, int columns)
{
    if (columns > width_)
        columns = width_;
    // A wide character that does not fit in what is left of the row
    // starts the next one; the cells it skips are blank.
    if (column_ > 0 && column_ + columns > width_) {
        out.append(static_cast<std::size_t>(width_ - column_), ' ');
        next_row(out);
    }
    out += bytes;
    column_ += columns;
    if (column_ >= width_)
        next_row(out);
}

void Screen::put(std::string& out, std::string_view text, bool literal)
{
    apply_attribute(out);
    while (!text.empty()) {
        char c = text.front();
        if (literal && c == '\n') {
            line_feed(out);
            text.remove_prefix(1);
            continue;
        }
        if (literal && c == '\r') {
            carriage_return(out);
            text.remove_prefix(1);
            continue;
        }
        // A run of printable ASCII, as far as the row goes, in one piece.
        std::size_t run = printable_ascii_run(text, static_cast<std::size_t>(width_ - column_));
        if (run > 0) {
            out.append(text.data(), run);
            column_ += static_cast<int>(run);
            if (column_ >= width_)
                next_row(out);
            text.remove_prefix(run);
            continue;
        }
        Glyph g = next_glyph(text);
        put_glyph(out, g.bytes, g.columns);
        text.remove_prefix(static_cast<std::size_t>(g.consumed));
    }
}

void Screen::pad(std::string& out, int count)
{
    apply_attribute(out);
    for (int i = 0; i < count; ++i)
        put_glyph(out, " ", 1);
}

void Screen::note_line_break()
{
    column_ = 0;
    if (row_ < height_ - 1)
        ++row_;
}

void Screen::end_partial_row(std::string& out)
{
    if (column_ != 0)
        next_row(out);
}

void Screen::finish(std::string& out)
{
    if (escapes_ && shown_attr_ != normattr_) {
        out += "\x1b[0m";
        shown_attr_ = normattr_;
    }
}

}  // namespace platform
