// Standard output and the end of the program.
#pragma once

namespace platform {

// Writes formatted text to standard output, each line feed as CR LF.
// Knows the conversions cprintf knows (see console.h), counting bytes.
// Unbuffered when standard output is a character device; otherwise held
// in a buffer of 512 bytes, written out when full and at exit().
int printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Writes out buffered standard output, puts the terminal back in its own
// colours and ends the program with `status` (with 1 instead of 0 when a
// service had to report a failure of its own on standard error, such as
// a directory that could not be read).
[[noreturn]] void exit(int status);

}  // namespace platform
