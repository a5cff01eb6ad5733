// Standard output (DOS handle 1) and the end of the program.
//
// At its first use standard output asks DOS whether handle 1 is a
// character device: then each call's text is written at once; otherwise
// (a file) it is held in a buffer of 512 bytes, written out when full
// and at exit(). A standard output that cannot be written is reported
// once on standard error, written to no more, and makes the exit status
// 1.
#include "platform/output.h"

#include <stdarg.h>

#include "common/core/console_format.h"
#include "common/core/stdout_buffer.h"
#include "common/core/failure.h"
#include "dos/calls.h"
#include "dos/errors.h"
#include "dos/streams.h"
#include "platform/diag.h"

namespace platform {
namespace dos {
namespace {

const char* write_stdout(const char* data, size_t size)
{
    uint16_t err = write_handle(1, data, size);
    if (err == 0)
        return nullptr;
    return err == 0x27 ? "disk full" : describe_dos_error(err);
}

bool known = false;
// All zero until its first use, so that it takes no room in the image.
constinit StdoutBuffer out(false, nullptr);

// Kept out of line: the buffer it makes is on the stack only for the
// first call, not in every deep one.
[[gnu::noinline]] void open_stdout()
{
    known = true;
    Regs r;
    r.ax = 0x4400;
    r.bx = 1;
    bool told = !int21(r);
    // A handle DOS cannot tell about (one that is closed) is written at
    // once, so that the first line break finds out.
    out = StdoutBuffer(told && (r.dx & 0x80) == 0, write_stdout);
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

// printf's text, gathered for the buffer, which makes each line feed
// CR LF.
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

}  // namespace dos

using namespace dos;

int printf(const char* fmt, ...)
{
    StdoutSink sink;
    va_list ap;
    va_start(ap, fmt);
    int n = format_console(sink, fmt, ap);
    va_end(ap);
    report_failure();
    return n;
}

void exit(int status)
{
    flush_stdout();
    if (status < least_status())
        status = least_status();
    Regs r;
    r.ax = static_cast<uint16_t>(0x4C00 | (status & 0xFF));
    int21(r);
    __builtin_unreachable();
}

}  // namespace platform
