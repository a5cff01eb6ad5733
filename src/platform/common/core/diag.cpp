// Diagnostics on standard error, each line written at once, after what
// standard output holds; where standard error shows on the screen, the
// line starts on a row of its own (core/screen.h).
#include "platform/diag.h"

#include <stdarg.h>

#include "common/core/diagnostic_line.h"
#include "common/core/stdout.h"
#include "common/core/screen.h"
#include "host_screen.h"

namespace platform {
namespace {

// A line of at most a few screen rows; what does not fit is cut.
class LineSink final : public ConsoleSink {
public:
    void literal(const char* text, size_t size) override { data(text, size); }
    void data(const char* text, size_t size) override
    {
        for (size_t i = 0; i < size && used < sizeof line - 2; ++i)
            line[used++] = text[i];
    }
    void pad(int columns) override
    {
        while (columns-- > 0)
            data(" ", 1);
    }
    int columns(const char*, size_t size) override { return static_cast<int>(size); }

    char line[256];
    size_t used = 0;
};

void write_line(const char* fmt, va_list ap, const char* reason)
{
    LineSink sink;
    format_diagnostic(sink, fmt, ap, reason);
    sink.line[sink.used++] = '\r';
    sink.line[sink.used++] = '\n';
    flush_stdout();
    screen::before_diagnostic();
    host::write_stderr(sink.line, sink.used);
}

}  // namespace

void warn(const char* fmt, ...)
{
    const char* reason = last_error();
    va_list ap;
    va_start(ap, fmt);
    write_line(fmt, ap, reason);
    va_end(ap);
}

void warnx(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    write_line(fmt, ap, nullptr);
    va_end(ap);
}

}  // namespace platform
