// Diagnostics on standard error (DOS handle 2), each line written at
// once, after what standard output holds. On the console a line starts
// on a row of its own; DOS moves the cursor as it writes it, and the
// console reads the cursor back from the BIOS before its next text.
#include "platform/diag.h"

#include <stdarg.h>

#include "common/core/diagnostic_line.h"
#include "dos/console.h"
#include "dos/streams.h"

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
    dos::flush_stdout();
    if (dos::is_console(2))
        dos::console_end_partial_row();
    dos::write_handle(2, sink.line, sink.used);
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
