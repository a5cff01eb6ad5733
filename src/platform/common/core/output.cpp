// Standard output and the end of the program.
//
// At its first use standard output asks the host whether it is written
// in blocks: then it is held in a buffer of 512 bytes, written out when
// full and at exit(); otherwise each call's text is written at once. A
// standard output that cannot be written is reported once on standard
// error, written to no more, and makes the exit status 1.
#include "platform/output.h"

#include <stdarg.h>

#include "common/core/console_format.h"
#include "common/core/failure.h"
#include "common/core/screen.h"
#include "common/core/stdout.h"
#include "common/core/stdout_buffer.h"
#include "host_screen.h"
#include "platform/diag.h"

namespace platform {
namespace {

bool known = false;
// All zero until its first use, so that it takes no room in a DOS image.
constinit StdoutBuffer out(false, nullptr);

// Kept out of line: the buffer it makes is on the stack only for the
// first call, not in every deep one.
[[gnu::noinline]] void open_stdout()
{
    known = true;
    out = StdoutBuffer(host::stdout_buffered(), host::write_stdout);
}

StdoutBuffer& the_stdout()
{
    if (!known)
        open_stdout();
    return out;
}

void report_failure()
{
    if (const char* reason = out.take_failure()) {
        warnx("standard output: %s", reason);
        note_trouble();
    }
}

// printf's text, handed to the buffer, which makes each line feed CR LF.
// A width counts bytes.
class StdoutSink final : public ConsoleSink {
public:
    void literal(const char* text, size_t size) override { data(text, size); }
    void data(const char* text, size_t size) override { breaks += the_stdout().put_text(text, size); }
    void pad(int columns) override
    {
        while (columns-- > 0)
            data(" ", 1);
    }
    int columns(const char*, size_t size) override { return static_cast<int>(size); }

    int breaks = 0;
};

}  // namespace

void flush_stdout()
{
    out.flush();
    report_failure();
}

void forget_stdout()
{
    known = false;
    out = StdoutBuffer(false, nullptr);
}

// A report line ends with its line break, which is a safe point.
int printf(const char* fmt, ...)
{
    screen::before_stdout();
    StdoutSink sink;
    va_list ap;
    va_start(ap, fmt);
    int n = format_console(sink, fmt, ap);
    va_end(ap);
    report_failure();
    screen::after_stdout(sink.breaks);
    return n;
}

void exit(int status)
{
    flush_stdout();
    screen::finish();
    if (status < least_status())
        status = least_status();
    host::end_process(status);
}

}  // namespace platform
