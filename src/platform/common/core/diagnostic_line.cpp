/*
 * Passes the line's pieces to the caller's sink in order, fixed text as literal and the reason as
 * data, and adds up their bytes.
 */
#include "common/core/diagnostic_line.h"

namespace platform {
namespace {

int literal(ConsoleSink& sink, const char* text)
{
    size_t size = 0;
    while (text[size] != '\0')
        ++size;
    sink.literal(text, size);
    return static_cast<int>(size);
}

}  // namespace

int format_diagnostic(ConsoleSink& sink, const char* fmt, va_list ap, const char* reason)
{
    int total = literal(sink, "zunt: ");
    total += format_console(sink, fmt, ap);
    if (reason != nullptr) {
        total += literal(sink, ": ");
        size_t size = 0;
        while (reason[size] != '\0')
            ++size;
        // An empty reason makes no data call, though the ": " before it has gone out.
        if (size > 0)
            sink.data(reason, size);
        total += static_cast<int>(size);
    }
    return total;
}

}  // namespace platform
