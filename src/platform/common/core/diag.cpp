// Diagnostics on standard error, each line written at once, after what
// standard output holds; where standard error goes with the console's
// text, the line starts on a row of its own (core/screen.h).
#include "platform/diag.h"

#include <stdarg.h>

#include "common/core/diagnostic_line.h"
#include "common/core/failure.h"
#include "common/core/glyphs.h"
#include "common/core/screen.h"
#include "common/core/stdout.h"
#include "host_screen.h"
#include "platform/drive.h"

namespace platform {
namespace {

// A line shown as the screen shows data, with its width in display
// columns. It has room for the longest directory text and a name below
// it (in stand-ins of three bytes each, where there are stand-ins) and a
// message around them; what does not fit is cut.
class LineSink final : public ConsoleSink {
public:
    void literal(const char* text, size_t size) override { data(text, size); }
    void data(const char* text, size_t size) override
    {
        while (size > 0 && room() > 0) {
            host::Glyph g = next_piece(text, size, room());
            add(g.bytes, g.size, g.columns);
            text += g.consumed;
            size -= g.consumed;
        }
    }
    void pad(int count) override
    {
        while (count-- > 0)
            add(" ", 1, 1);
    }
    int columns(const char* text, size_t size) override { return screen::columns_of(text, size); }

    void end(const char* line_end)
    {
        for (size_t room = sizeof line - used; *line_end != '\0' && room > 0; --room)
            line[used++] = *line_end++;
    }

    char line[(host::bytes_are_cells ? 1 : 4) * dir_text_size + 256];
    size_t used = 0;
    int width = 0;  // in display columns

private:
    // What is left for glyphs, the line break's room kept.
    size_t room() const { return sizeof line - 2 - used; }

    void add(const char* bytes, size_t size, int columns)
    {
        if (size > room())
            return;
        for (size_t i = 0; i < size; ++i)
            line[used++] = bytes[i];
        width += columns;
    }
};

void write_line(const char* fmt, va_list ap, const char* reason)
{
    LineSink sink;
    format_diagnostic(sink, fmt, ap, reason);
    sink.end(host::diagnostic_line_end());
    flush_stdout();
    screen::before_diagnostic();
    screen::after_diagnostic(sink.width, host::write_stderr(sink.line, sink.used));
}

}  // namespace

const char* last_error()
{
    return failure_reason();
}

bool at_drive_edge()
{
    return failed_at_drive_edge();
}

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
