// warn() and warnx(): the line made here and written at once on
// standard error, after what the console and standard output hold.
#include "platform/diag.h"

#include <cstdarg>
#include <utility>

#include "common/diagnostic_line.h"
#include "common/stdout.h"
#include "host.h"

namespace platform {

void write_diagnostic(DiagnosticLine line)
{
    line.text += host::diagnostic_line_end();
    host::console_before_diagnostic();
    flush_stdout();
    host::write_stderr(line.text);
    host::console_after_diagnostic(line.columns);
}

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
