// Pieces of text that are empty are not handed out; the bytes counted
// are those of the text, padding included.
#include "common/console_format.h"

#include <string>

#include "common/visible_text.h"

namespace platform {

// Walks the format once, handing the text between conversions to the sink as literal and each
// argument as data, with its padding before or after it. Arguments are taken from ap in the order
// of their conversions, so their types must match the format.
int format_console(ConsoleSink& sink, const char* fmt, va_list ap)
{
    int total = 0;
    auto literal = [&](std::string_view text) {
        if (!text.empty())
            sink.literal(text);
        total += static_cast<int>(text.size());
    };
    const char* run = fmt;
    for (const char* p = fmt; *p != '\0';) {
        if (*p != '%') {
            ++p;
            continue;
        }
        literal(std::string_view(run, static_cast<std::size_t>(p - run)));
        ++p;
        bool left = false;
        int width = 0;
        if (*p == '-') {
            left = true;
            ++p;
        }
        while (*p >= '0' && *p <= '9')
            width = width * 10 + (*p++ - '0');
        // Declared outside the switch because arg only views it and is read after the switch ends.
        std::string made;  // for conversions that make their text
        std::string_view arg;
        switch (*p) {
        case 's': {
            const char* str = va_arg(ap, const char*);
            arg = str != nullptr ? str : "(null)";
            break;
        }
        case 'd': arg = made = std::to_string(va_arg(ap, int)); break;
        case 'c': arg = made = std::string(1, static_cast<char>(va_arg(ap, int))); break;
        case '%': arg = "%"; break;
        default:
            // Takes no argument from ap; a lone % at the end gives just "%".
            arg = made = std::string("%") + (*p != '\0' ? std::string(1, *p) : std::string());
            break;
        }
        // At the closing NUL p stays put, so the loop ends there.
        if (*p != '\0')
            ++p;
        // Width 5 and an argument 3 columns wide give 2 blanks; a wider argument is not cut.
        int pad = width > 0 ? width - display_width(arg) : 0;
        if (!left && pad > 0)
            sink.pad(pad);
        if (!arg.empty())
            sink.data(arg);
        if (left && pad > 0)
            sink.pad(pad);
        total += static_cast<int>(arg.size()) + (pad > 0 ? pad : 0);
        run = p;
    }
    literal(run);
    return total;
}

}  // namespace platform
