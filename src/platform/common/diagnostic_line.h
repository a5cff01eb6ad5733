// A diagnostic line as standard error shows it on a host with terminals:
// the line of core/diagnostic_line.h, shown as data, like console text,
// with its width in display columns.
#pragma once

#include <cstdarg>
#include <string>

namespace platform {

struct DiagnosticLine {
    std::string text;  // without a line break
    int columns;       // its width in display columns
};

// The line for `fmt` with its arguments, and `reason` unless it is
// nullptr.
DiagnosticLine diagnostic_line(const char* fmt, va_list ap, const char* reason);

// Writes `line` and a line break on standard error at once, in its place
// among the console's text and standard output.
void write_diagnostic(DiagnosticLine line);

}  // namespace platform
