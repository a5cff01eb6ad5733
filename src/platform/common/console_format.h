// cprintf's own small set of conversions, handed out piece by piece so
// that the program's text and the text of its arguments can be shown
// differently. Each host's console is a sink.
#pragma once

#include <cstdarg>
#include <string_view>

namespace platform {

class ConsoleSink {
public:
    virtual ~ConsoleSink() = default;
    // The format's own text: line feeds and carriage returns in it act.
    virtual void literal(std::string_view text) = 0;
    // The text of an argument: data, to be shown visibly.
    virtual void data(std::string_view text) = 0;
    // Blanks that pad an argument to its width.
    virtual void pad(int columns) = 0;
};

// Hands `fmt` with its arguments to `sink`. Knows %s (with "-" and a
// width, counted in display columns), %d, %c and %%; any other
// conversion is shown as written. Returns the bytes of text handed out.
int format_console(ConsoleSink& sink, const char* fmt, va_list ap);

}  // namespace platform
