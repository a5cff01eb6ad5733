// What kind of screen the POSIX host has (see host_screen.h): a terminal
// or a file handed text in UTF-8, whose glyphs take one cell or two or
// none; text for a file or pipe held back until a safe point; breaks
// taken note of.
#pragma once

namespace platform::host {

inline constexpr bool bytes_are_cells = false;
inline constexpr bool shows_at_once = false;

}  // namespace platform::host
