// Standard output's buffer, which the console and diagnostics write out
// before their own text.
// Freestanding (see core/console_format.h).
#pragma once

namespace platform {

// Writes out what standard output holds. The first write that fails is
// reported on standard error and makes the exit status 1; nothing more
// is written to standard output after it.
void flush_stdout();

// Forgets standard output, so that its next use looks at it afresh. For
// tests.
void forget_stdout();

}  // namespace platform
