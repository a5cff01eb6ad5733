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
#include "common/failure.h"
#include "dos/calls.h"
#include "dos/errors.h"
#include "dos/streams.h"
#include "platform/diag.h"

namespace platform {
namespace dos {
namespace {

constexpr size_t capacity = 512;

struct Stdout {
    bool known = false;
    bool buffered = false;
    bool broken = false;
    size_t used = 0;
    char buffer[capacity];
};

Stdout out;

void write_out(const char* data, size_t size)
{
    if (out.broken || size == 0)
        return;
    uint16_t err = write_handle(1, data, size);
    if (err == 0)
        return;
    out.broken = true;
    fail(err == 0x27 ? "disk full" : describe_dos_error(err));
    warn("standard output");
    note_trouble();
}

void put(char c)
{
    if (!out.known) {
        out.known = true;
        Regs r;
        r.ax = 0x4400;
        r.bx = 1;
        out.buffered = !int21(r) && (r.dx & 0x80) == 0;
    }
    out.buffer[out.used++] = c;
    if (out.used == capacity)
        flush_stdout();
}

// printf's text, each line feed as CR LF.
class StdoutSink final : public ConsoleSink {
public:
    void literal(const char* text, size_t size) override { data(text, size); }
    void data(const char* text, size_t size) override
    {
        for (size_t i = 0; i < size; ++i) {
            if (text[i] == '\n')
                put('\r');
            put(text[i]);
        }
    }
    void pad(int columns) override
    {
        while (columns-- > 0)
            put(' ');
    }
    int columns(const char*, size_t size) override { return static_cast<int>(size); }
};

}  // namespace

void flush_stdout()
{
    size_t used = out.used;
    out.used = 0;
    write_out(out.buffer, used);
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
    if (!out.buffered)
        flush_stdout();  // a device gets each call's text at once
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
