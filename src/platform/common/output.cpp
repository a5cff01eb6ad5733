// Standard output, held in a buffer unless it is a character device
// (host::stdout_is_device). It carries only line breaks, so when it can
// no longer be written the program goes on without it, once that has
// been reported; and the end of the program.
#include "platform/output.h"

#include <cstdarg>
#include <cstdlib>
#include <optional>
#include <string>

#include "common/core/failure.h"
#include "common/core/console_format.h"
#include "common/stdout.h"
#include "common/core/stdout_buffer.h"
#include "host.h"
#include "platform/diag.h"

namespace platform {
namespace {

// printf's text, gathered to go to standard output in one piece. A
// width counts bytes, as printf's does.
class TextSink final : public ConsoleSink {
public:
    void literal(const char* text, std::size_t size) override { this->text.append(text, size); }
    void data(const char* text, std::size_t size) override { this->text.append(text, size); }
    void pad(int columns) override { text.append(static_cast<std::size_t>(columns), ' '); }
    int columns(const char*, std::size_t size) override { return static_cast<int>(size); }
    std::string text;
};

std::optional<StdoutBuffer> out;

StdoutBuffer& the_stdout()
{
    if (!out) {
        host::start();
        out.emplace(!host::stdout_is_device(), host::write_stdout);
    }
    return *out;
}

void report_failure(StdoutBuffer& s)
{
    if (const char* reason = s.take_failure()) {
        warnx("standard output: %s", reason);
        note_trouble();
    }
}

}  // namespace

void reset_stdout()
{
    out.reset();
}

void flush_stdout()
{
    if (out) {
        out->flush();
        report_failure(*out);
    }
}

int printf(const char* fmt, ...)
{
    TextSink sink;
    va_list ap;
    va_start(ap, fmt);
    int n = format_console(sink, fmt, ap);
    va_end(ap);
    StdoutBuffer& s = the_stdout();
    host::console_before_stdout();
    int breaks = s.put_text(sink.text.data(), sink.text.size());
    for (int i = 0; i < breaks; ++i)
        host::console_note_stdout_line_break();
    report_failure(s);
    // A report line ends with its line break: a safe point.
    if (breaks > 0)
        host::safe_point();
    return n;
}

void exit(int status)
{
    flush_stdout();
    host::console_finish();
    host::end_by_break();
    std::exit(status > least_status() ? status : least_status());
}

}  // namespace platform
