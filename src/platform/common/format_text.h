// printf-style formatting into a string, for standard output and
// diagnostics.
#pragma once

#include <cstdarg>
#include <string>

namespace platform {

// vsnprintf into `text`. Returns what vsnprintf returns: the length of
// the text, or a negative number (with `text` left empty) on failure.
int format_into(std::string& text, const char* fmt, va_list ap);

// vsnprintf into a string; empty on failure.
std::string format_text(const char* fmt, va_list ap);

}  // namespace platform
