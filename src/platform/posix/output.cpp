// Standard output on a POSIX host: descriptor 1, held in a buffer
// unless it is a character device.
#include "platform/output.h"

#include <cstdarg>
#include <cstdlib>
#include <optional>
#include <string>
#include <sys/stat.h>

#include "common/failure.h"
#include "common/format_text.h"
#include "common/stdout_buffer.h"
#include "posix/terminal.h"

namespace platform {
namespace posix {
namespace {

std::optional<StdoutBuffer> out;

StdoutBuffer& get()
{
    if (!out) {
        struct stat st;
        bool device = ::fstat(1, &st) == 0 && S_ISCHR(st.st_mode);
        out.emplace(!device, [](const char* data, std::size_t size) { write_all(1, data, size); });
    }
    return *out;
}

}  // namespace

void reset_stdout()
{
    out.reset();
}

void flush_stdout()
{
    if (out)
        out->flush();
}

}  // namespace posix

using namespace posix;

int printf(const char* fmt, ...)
{
    std::string text;
    va_list ap;
    va_start(ap, fmt);
    int n = format_into(text, fmt, ap);
    va_end(ap);
    if (n < 0)
        return n;
    StdoutBuffer& s = get();
    if (stdout_shares_console())
        console_write_pending();  // what the console wrote first comes first
    for (int breaks = s.put_text(text); breaks > 0; --breaks)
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
