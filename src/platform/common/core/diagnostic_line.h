// A diagnostic line as standard error shows it: "zunt: ", the message
// and, for warn(), ": " and the reason, handed to a sink in pieces (see
// core/console_format.h) as cprintf's text is, without a line break.
// The message holds names from the file system: each host's sink shows
// it as data.
#pragma once

#include <stdarg.h>

#include "common/core/console_format.h"

namespace platform {

// Hands the line for `fmt` with its arguments, and `reason` unless it is
// nullptr, to `sink`. Returns the bytes handed out.
int format_diagnostic(ConsoleSink& sink, const char* fmt, va_list ap, const char* reason);

}  // namespace platform
