#include "win32/console_format.h"

#include <cstdio>

#include "common/visible_text.h"

namespace platform::win32 {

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
        std::string arg;
        switch (*p) {
        case 's': {
            const char* str = va_arg(ap, const char*);
            arg = str != nullptr ? str : "(null)";
            break;
        }
        case 'd': arg = std::to_string(va_arg(ap, int)); break;
        case 'c': arg = std::string(1, static_cast<char>(va_arg(ap, int))); break;
        case '%': arg = "%"; break;
        default:
            arg = std::string("%") + (*p != '\0' ? std::string(1, *p) : std::string());
            break;
        }
        if (*p != '\0')
            ++p;
        int pad = width - display_width(arg);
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

std::string format_text(const char* fmt, va_list ap)
{
    char small[256];
    va_list copy;
    va_copy(copy, ap);
    int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (n < 0)
        return {};
    if (static_cast<std::size_t>(n) < sizeof small)
        return std::string(small, static_cast<std::size_t>(n));
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), fmt, ap);
    text.resize(static_cast<std::size_t>(n));
    return text;
}

}  // namespace platform::win32
