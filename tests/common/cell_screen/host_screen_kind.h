// The test's screen of cells is of DOS's kind: a byte a cell, each call
// shown at once.
#pragma once

namespace platform::host {

inline constexpr bool bytes_are_cells = true;
inline constexpr bool shows_at_once = true;

}  // namespace platform::host
