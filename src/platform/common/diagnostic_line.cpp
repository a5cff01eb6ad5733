// Every glyph of the message goes through next_glyph, which also counts
// the columns the console needs to know the line took.
#include "common/diagnostic_line.h"

#include <string_view>

#include "common/format_text.h"
#include "common/visible_text.h"

namespace platform {

DiagnosticLine diagnostic_line(const char* fmt, va_list ap, const char* reason)
{
    std::string msg = format_text(fmt, ap);
    if (reason != nullptr) {
        msg += ": ";
        msg += reason;
    }
    DiagnosticLine line{"zunt: ", 6};
    std::string_view rest = msg;
    while (!rest.empty()) {
        Glyph g = next_glyph(rest);
        line.text += g.bytes;
        line.columns += g.columns;
        rest.remove_prefix(static_cast<std::size_t>(g.consumed));
    }
    return line;
}

}  // namespace platform
