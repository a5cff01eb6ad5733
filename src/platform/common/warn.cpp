// warn() and warnx(): the line made here, written by the host.
#include "platform/diag.h"

#include <cstdarg>
#include <utility>

#include "common/diagnostic_line.h"

namespace platform {

void warn(const char* fmt, ...)
{
    const char* reason = last_error();
    va_list ap;
    va_start(ap, fmt);
    DiagnosticLine line = diagnostic_line(fmt, ap, reason);
    va_end(ap);
    write_diagnostic(std::move(line));
}

void warnx(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    DiagnosticLine line = diagnostic_line(fmt, ap, nullptr);
    va_end(ap);
    write_diagnostic(std::move(line));
}

}  // namespace platform
