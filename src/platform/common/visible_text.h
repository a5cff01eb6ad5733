// Text from the file system, made safe and measurable for a terminal.
//
// Every byte of a name reaches the screen as something visible: a
// printable character as itself, a C0 control or DEL as its Unicode
// control picture (ESC as U+241B, newline as U+240A), and anything else
// that a terminal could act on or cannot show (C1 controls, format and
// unassigned characters, bytes that are not valid UTF-8) as U+FFFD, one
// per byte or character. Widths are display columns.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

struct Glyph {
    std::string_view bytes;  // what to write: the input itself or a stand-in
    int columns;             // 0 for a combining mark, 2 for a wide character
    int consumed;            // input bytes it stands for
};

// The glyph that starts `text`, which must not be empty.
Glyph next_glyph(std::string_view text);

// How many bytes from the start of `text`, up to `limit`, are printable
// ASCII: shown as themselves, a column each.
inline std::size_t printable_ascii_run(std::string_view text, std::size_t limit = std::string_view::npos)
{
    std::size_t run = 0;
    while (run < text.size() && run < limit && text[run] >= 0x20 && text[run] < 0x7F)
        ++run;
    return run;
}

// The width of `text` in display columns, as next_glyph counts them.
int display_width(std::string_view text);

}  // namespace platform
