// Standard output as the program's runtime provides it: each line feed
// written as CR LF; unbuffered on a character device (the console, NUL),
// otherwise through a buffer of 512 bytes that is written out when full
// and at exit.
#include "platform/output.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "win32/console_format.h"
#include "win32/errors.h"
#include "win32/streams.h"
#include "win32/terminal.h"

namespace platform {
namespace win32 {
namespace {

constexpr std::size_t buffer_size = 512;

struct Stdout {
    bool ready = false;
    HANDLE handle = nullptr;
    bool buffered = false;
    char buffer[buffer_size];
    std::size_t used = 0;
};

Stdout out;

Stdout& get()
{
    if (!out.ready) {
        out.ready = true;
        out.handle = std_handle(STD_OUTPUT_HANDLE);
        out.buffered = out.handle != nullptr && ::GetFileType(out.handle) != FILE_TYPE_CHAR;
    }
    return out;
}

void put(Stdout& s, const char* data, std::size_t size)
{
    if (!s.buffered) {
        write_all(s.handle, data, size);
        return;
    }
    while (size > 0) {
        std::size_t n = std::min(size, buffer_size - s.used);
        std::memcpy(s.buffer + s.used, data, n);
        s.used += n;
        data += n;
        size -= n;
        if (s.used == buffer_size)
            flush_stdout();
    }
}

}  // namespace

void reset_stdout()
{
    out = Stdout{};
}

void flush_stdout()
{
    if (out.used > 0) {
        write_all(out.handle, out.buffer, out.used);
        out.used = 0;
    }
}

}  // namespace win32

using namespace win32;

int printf(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::string text = format_text(fmt, ap);
    va_end(ap);

    std::string crlf;
    crlf.reserve(text.size() + 8);
    int breaks = 0;
    for (char c : text) {
        if (c == '\n') {
            crlf += '\r';
            ++breaks;
        }
        crlf += c;
    }
    put(get(), crlf.data(), crlf.size());
    for (int i = 0; i < breaks; ++i)
        console_note_stdout_line_break();
    return static_cast<int>(text.size());
}

void exit(int status)
{
    flush_stdout();
    console_finish();
    std::exit(status == 0 && had_trouble() ? 1 : status);
}

}  // namespace platform
