// Every glyph of the line, the format's own text included, goes through
// next_glyph, which also counts the columns the console needs to know
// the line took.
#include "common/diagnostic_line.h"

#include <string_view>
#include <utility>

#include "common/core/diagnostic_line.h"
#include "common/visible_text.h"

namespace platform {
namespace {

class LineSink final : public ConsoleSink {
public:
    void literal(const char* text, std::size_t size) override { data(text, size); }
    void data(const char* text, std::size_t size) override
    {
        std::string_view rest(text, size);
        while (!rest.empty()) {
            Glyph g = next_glyph(rest);
            line.text += g.bytes;
            line.columns += g.columns;
            rest.remove_prefix(static_cast<std::size_t>(g.consumed));
        }
    }
    void pad(int columns) override
    {
        line.text.append(static_cast<std::size_t>(columns), ' ');
        line.columns += columns;
    }
    int columns(const char* text, std::size_t size) override
    {
        return display_width(std::string_view(text, size));
    }

    DiagnosticLine line{"", 0};
};

}  // namespace

DiagnosticLine diagnostic_line(const char* fmt, va_list ap, const char* reason)
{
    LineSink sink;
    format_diagnostic(sink, fmt, ap, reason);
    return std::move(sink.line);
}

}  // namespace platform
