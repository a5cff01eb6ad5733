// What kind of screen the Win32 host has (see host_screen.h): the
// Windows console or standard error, handed UTF-8 whose glyphs take one
// cell or two or none; console text held until the call ends (or the
// next safe point), and no break to take note of (breaks.cpp).
#pragma once

namespace platform::host {

inline constexpr bool bytes_are_cells = false;
inline constexpr bool shows_at_once = false;

}  // namespace platform::host
