// Diagnostics on standard error, one line each, written at once, with a
// CR LF line break. The text is shown as data, like console text, since
// it holds names from the file system; a console gets it as UTF-16.
#include "platform/diag.h"

#include <cstdarg>
#include <string>

#include "common/visible_text.h"
#include "win32/console_format.h"
#include "win32/streams.h"
#include "win32/terminal.h"

namespace platform {
namespace {

void diagnose(const char* fmt, va_list ap, const char* reason)
{
    std::string msg = win32::format_text(fmt, ap);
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
    line += "\r\n";
    win32::console_before_diagnostic();
    win32::flush_stdout();
    win32::write_text(win32::std_handle(STD_ERROR_HANDLE), line);
    win32::console_after_diagnostic(columns);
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
