// Pieces of text that are empty are not handed out; the bytes counted
// are those of the text, padding included.
#include "common/core/console_format.h"

namespace platform {
namespace {

// The length of `s`, up to `limit` bytes (the precision of a %s).
size_t length_of(const char* s, size_t limit)
{
    size_t n = 0;
    while (n < limit && s[n] != '\0')
        ++n;
    return n;
}

// The decimal digits of `value`, written backwards from `end`; returns
// where they start.
char* decimal(int value, char* end)
{
    // Counted in unsigned, so that the most negative int has a positive
    // form too.
    unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    char* p = end;
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        *--p = '-';
    return p;
}

}  // namespace

int format_console(ConsoleSink& sink, const char* fmt, va_list ap)
{
    int total = 0;
    const char* run = fmt;
    auto literal_run = [&](const char* end) {
        size_t size = static_cast<size_t>(end - run);
        if (size > 0)
            sink.literal(run, size);
        total += static_cast<int>(size);
    };
    const char* p = fmt;
    while (*p != '\0') {
        if (*p != '%') {
            ++p;
            continue;
        }
        literal_run(p);
        ++p;
        bool left = false;
        int width = 0;
        if (*p == '-') {
            left = true;
            ++p;
        }
        while (*p >= '0' && *p <= '9')
            width = width * 10 + (*p++ - '0');
        size_t limit = static_cast<size_t>(-1);
        if (*p == '.') {
            ++p;
            int precision = 0;
            if (*p == '*') {
                precision = va_arg(ap, int);
                ++p;
            } else {
                while (*p >= '0' && *p <= '9')
                    precision = precision * 10 + (*p++ - '0');
            }
            if (precision >= 0)  // a negative one is taken as none
                limit = static_cast<size_t>(precision);
        }
        char made[16];  // for conversions that make their text
        const char* arg = made;
        size_t size = 0;
        switch (*p) {
        case 's': {
            const char* str = va_arg(ap, const char*);
            arg = str != nullptr ? str : "(null)";
            size = length_of(arg, limit);
            break;
        }
        case 'd': {
            char* end = made + sizeof made;
            arg = decimal(va_arg(ap, int), end);
            size = static_cast<size_t>(end - arg);
            break;
        }
        case 'c':
            made[0] = static_cast<char>(va_arg(ap, int));
            size = 1;
            break;
        case '%':
            made[0] = '%';
            size = 1;
            break;
        default:
            made[0] = '%';
            made[1] = *p;
            size = *p != '\0' ? 2 : 1;
            break;
        }
        if (*p != '\0')
            ++p;
        int pad = width > 0 ? width - sink.columns(arg, size) : 0;
        if (!left && pad > 0)
            sink.pad(pad);
        if (size > 0)
            sink.data(arg, size);
        if (left && pad > 0)
            sink.pad(pad);
        total += static_cast<int>(size) + (pad > 0 ? pad : 0);
        run = p;
    }
    literal_run(p);
    return total;
}

}  // namespace platform
