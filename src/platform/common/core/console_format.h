// cprintf's own small set of conversions, handed out piece by piece so
// that the program's text and the text of its arguments can be shown
// differently. Each host's console is a sink.
//
// Freestanding, like all of core/: no heap, no exceptions and no types
// of the C++ library, so that every host can use it, DOS included.
#pragma once

#include <stdarg.h>
#include <stddef.h>

namespace platform {

class ConsoleSink {
public:
    // The format's own text: line feeds and carriage returns in it act.
    virtual void literal(const char* text, size_t size) = 0;
    // The text of an argument: data, to be shown visibly.
    virtual void data(const char* text, size_t size) = 0;
    // Blanks that pad an argument to its width.
    virtual void pad(int columns) = 0;
    // How many display columns the sink shows `text` in.
    virtual int columns(const char* text, size_t size) = 0;

protected:
    ~ConsoleSink() = default;
};

// Hands `fmt` with its arguments to `sink`. Knows %s (with "-", a width
// counted in display columns, and a precision in bytes: ".N" or ".*"),
// %d, %c and %%; any other conversion is shown as written. Returns the
// bytes of text handed out.
int format_console(ConsoleSink& sink, const char* fmt, va_list ap);

}  // namespace platform
