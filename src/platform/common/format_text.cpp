// Formats into a small buffer on the stack first: most texts fit, and
// only longer ones cost a second pass.
#include "common/format_text.h"

#include <cstdio>

namespace platform {

int format_into(std::string& text, const char* fmt, va_list ap)
{
    text.clear();
    char small[256];
    va_list copy;
    va_copy(copy, ap);
    int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (n < 0)
        return n;
    if (static_cast<std::size_t>(n) < sizeof small) {
        text.assign(small, static_cast<std::size_t>(n));
        return n;
    }
    text.resize(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(text.data(), text.size(), fmt, ap);
    text.resize(static_cast<std::size_t>(n));
    return n;
}

std::string format_text(const char* fmt, va_list ap)
{
    std::string text;
    format_into(text, fmt, ap);
    return text;
}

}  // namespace platform
