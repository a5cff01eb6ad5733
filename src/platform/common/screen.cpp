#include "common/screen.h"

#include "common/sgr.h"
#include "common/visible_text.h"

namespace platform {

Screen::Screen(int width, int height, int normattr, bool escapes, bool terminal)
    : cursor_(width, height),
      normattr_(normattr),
      escapes_(escapes),
      terminal_(terminal),
      attr_(normattr),
      shown_attr_(normattr)
{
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
    out += row_end();
    cursor_.new_line();
}

void Screen::line_feed(std::string& out)
{
    int keep = cursor_.column();
    apply_attribute(out);
    next_row(out);
    if (keep == 0)
        return;
    if (escapes_)
        out += "\x1b[" + std::to_string(keep) + "C";
    else
        out.append(static_cast<std::size_t>(keep), ' ');
    cursor_.place(cursor_.row(), keep);
}

void Screen::carriage_return(std::string& out)
{
    if (cursor_.column() == 0)
        return;
    out += '\r';
    cursor_.carriage_return();
}

void Screen::put_glyph(std::string& out, std::string_view bytes, int columns)
{
    if (columns > cursor_.width())
        columns = cursor_.width();
    // A wide character that does not fit in what is left of the row
    // starts the next one; the cells it skips are blank.
    if (cursor_.column() > 0 && columns > cursor_.room()) {
        out.append(static_cast<std::size_t>(cursor_.room()), ' ');
        next_row(out);
    }
    out += bytes;
    if (cursor_.advance(columns) != Cursor::stayed)
        out += row_end();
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
        std::size_t run = printable_ascii_run(text, static_cast<std::size_t>(cursor_.room()));
        if (run > 0) {
            out.append(text.data(), run);
            if (cursor_.advance(static_cast<int>(run)) != Cursor::stayed)
                out += row_end();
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
    cursor_.new_line();
}

void Screen::note_line(int columns)
{
    int rows = columns == 0 ? 1 : (columns - 1) / cursor_.width() + 1;
    for (int i = 0; i < rows; ++i)
        cursor_.new_line();
}

void Screen::end_partial_row(std::string& out)
{
    if (cursor_.column() != 0)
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
