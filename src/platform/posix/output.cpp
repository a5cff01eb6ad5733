// Standard output on a POSIX host: descriptor 1, held in a buffer
// unless it is a character device. It carries only line breaks, so when
// it can no longer be written the sweep goes on without it, once that has
// been reported.
#include "platform/output.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <optional>
#include <string>
#include <sys/stat.h>

#include "common/failure.h"
#include "common/format_text.h"
#include "common/stdout_buffer.h"
#include "platform/diag.h"
#include "posix/breaks.h"
#include "posix/errors.h"
#include "posix/start.h"
#include "posix/terminal.h"

namespace platform {
namespace posix {
namespace {

std::optional<StdoutBuffer> out;

StdoutBuffer& get()
{
    if (!out) {
        start();
        struct stat st;
        bool device = ::fstat(1, &st) == 0 && S_ISCHR(st.st_mode);
        out.emplace(!device, [](const char* data, std::size_t size) -> const char* {
            // Interrupted only by a break, which ends the program next.
            int err = write_all(1, data, size);
            return err == 0 || err == EINTR ? nullptr : describe_errno(err);
        });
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

void end_program(int status)
{
    flush_stdout();
    console_finish();
    if (int sig = break_received())
        raise_again(sig);
    std::exit(status > least_status() ? status : least_status());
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
    int breaks = s.put_text(text);
    for (int i = 0; i < breaks; ++i)
        console_note_stdout_line_break();
    report_failure(s);
    // A report line ends with its line break: a safe point for a break.
    if (breaks > 0)
        stop_if_broken();
    return n;
}

void exit(int status)
{
    end_program(status);
}

}  // namespace platform
