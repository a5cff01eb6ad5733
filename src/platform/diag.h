// Why an operation failed, and diagnostics on standard error.
#pragma once

namespace platform {

// A few words on why the last failed platform operation failed, such as
// "read-only" or "permission denied".
const char* last_error();

// Whether the last failure was only the edge of the drive: a directory
// that is another filesystem mounted inside it, which is no part of the
// drive and no error.
bool at_drive_edge();

// Writes "zunt: ", the formatted text, ": " and last_error() as one line
// on standard error.
void warn(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Writes "zunt: " and the formatted text as one line on standard error.
void warnx(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace platform
