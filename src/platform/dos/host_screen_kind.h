// What kind of screen the DOS host has (see host_screen.h): cells in
// text memory, each byte of text one of them; every console call shown
// at once, the streams moving the BIOS cursor themselves, and DOS
// dealing with Ctrl-C itself.
#pragma once

namespace platform::host {

inline constexpr bool bytes_are_cells = true;
inline constexpr bool shows_at_once = true;

}  // namespace platform::host
