// The console's share in what standard output and diagnostics write.
#pragma once

namespace platform::dos {

// Moves the cursor to the first column of the next row unless it is at
// the start of one, so that a diagnostic begins on a row of its own.
void console_end_partial_row();

}  // namespace platform::dos
