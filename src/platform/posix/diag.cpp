// Diagnostics on standard error, one line each, written at once. The
// text is shown as data, like console text, since it holds names from
// the file system.
#include "platform/diag.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "common/visible_text.h"
#include "posix/terminal.h"

namespace platform {
namespace {

void diagnose(const char* fmt, va_list ap, const char* reason)
{
    char small[512];
    va_list copy;
    va_copy(copy, ap);
    int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    std::string msg;
    if (n >= 0 && static_cast<std::size_t>(n) < sizeof small) {
        msg.assign(small, static_cast<std::size_t>(n));
    } else if (n >= 0) {
        msg.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(msg.data(), msg.size(), fmt, ap);
        msg.resize(static_cast<std::size_t>(n));
    }
    if (reason != nullptr) {
        msg += ": ";
        msg += reason;
    }
    std::string line = "zunt: ";
    int columns = 6;
    std::string_view rest = msg;
    while (!rest.empty()) {
        Glyph g = next_glyph(rest);
        line += g.bytes;
        columns += g.columns;
        rest.remove_prefix(static_cast<std::size_t>(g.consumed));
    }
    // A terminal gets CR LF, whatever its own line discipline adds.
    line += ::isatty(2) ? "\r\n" : "\n";
    posix::console_before_diagnostic();
    posix::flush_stdout();
    posix::write_all(2, line.data(), line.size());
    posix::console_after_diagnostic(columns);
}

}  // namespace

void warn(const char* fmt, ...)
{
    const char* reason = last_error();
    va_list ap;
    va_start(ap, fmt);
    diagnose(fmt, ap, reason);
    va_end(ap);
}

void warnx(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    diagnose(fmt, ap, nullptr);
    va_end(ap);
}

}  // namespace platform
