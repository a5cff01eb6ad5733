// Standard output as the program's runtime provides it: each line feed
// written as CR LF; unbuffered on a character device, otherwise through
// a buffer of 512 bytes that is written out when full and at exit.
#include "platform/output.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "posix/errors.h"
#include "posix/terminal.h"

namespace platform {
namespace posix {
namespace {

constexpr std::size_t buffer_size = 512;

struct Stdout {
    bool ready = false;
    bool buffered = false;
    char buffer[buffer_size];
    std::size_t used = 0;
};

Stdout out;

Stdout& get()
{
    if (!out.ready) {
        out.ready = true;
        struct stat st;
        out.buffered = !(::fstat(1, &st) == 0 && S_ISCHR(st.st_mode));
    }
    return out;
}

void put(Stdout& s, const char* data, std::size_t size)
{
    if (stdout_shares_console())
        console_write_pending();  // what the console wrote first comes first
    if (!s.buffered) {
        write_all(1, data, size);
        return;
    }
    while (size > 0) {
        std::size_t room = buffer_size - s.used;
        std::size_t n = size < room ? size : room;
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
        write_all(1, out.buffer, out.used);
        out.used = 0;
    }
}

}  // namespace posix

using namespace posix;

int printf(const char* fmt, ...)
{
    char small[256];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(small, sizeof small, fmt, ap);
    va_end(ap);
    if (n < 0)
        return n;
    std::string text;
    if (static_cast<std::size_t>(n) < sizeof small) {
        text.assign(small, static_cast<std::size_t>(n));
    } else {
        text.resize(static_cast<std::size_t>(n) + 1);
        va_start(ap, fmt);
        std::vsnprintf(text.data(), text.size(), fmt, ap);
        va_end(ap);
        text.resize(static_cast<std::size_t>(n));
    }

    Stdout& s = get();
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
    put(s, crlf.data(), crlf.size());
    for (int i = 0; i < breaks; ++i)
        console_note_stdout_line_break();
    return n;
}

void exit(int status)
{
    flush_stdout();
    console_finish();
    std::exit(status == 0 && had_trouble() ? 1 : status);
}

}  // namespace platform
