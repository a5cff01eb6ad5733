// Standard output's buffer, which diagnostics write out before their own
// line.
// Freestanding (see core/console_format.h).
#pragma once

namespace platform {

// Writes out what standard output holds; a write that fails is reported
// once on standard error and makes the exit status 1.
void flush_stdout();

}  // namespace platform
