/*
 * Turns wide text into bytes by joining surrogate pairs and encoding each code point that results,
 * and turns bytes back by decoding one code point at a time and splitting it into units again.
 * Neither direction refuses a lone surrogate, which makes the trip from wide text to bytes and
 * back exact. Decoding is strict otherwise: one bad sequence makes to_utf16 give up the whole
 * text.
 */
#include "win32/utf.h"

namespace platform::win32 {
namespace {

bool is_high(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

void put_utf8(std::string& out, char32_t cp)
{
    auto b = [&](unsigned v) { out += static_cast<char>(v); };
    if (cp < 0x80) {
        b(cp);
    } else if (cp < 0x800) {
        b(0xC0 | (cp >> 6));
        b(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        b(0xE0 | (cp >> 12));
        b(0x80 | ((cp >> 6) & 0x3F));
        b(0x80 | (cp & 0x3F));
    } else {
        b(0xF0 | (cp >> 18));
        b(0x80 | ((cp >> 12) & 0x3F));
        b(0x80 | ((cp >> 6) & 0x3F));
        b(0x80 | (cp & 0x3F));
    }
}

}  // namespace

std::string to_utf8(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t u = static_cast<char16_t>(text[i]);
        // The index test comes before the look at the next unit, so a high surrogate at the very
        // end reads nothing past the text. Unpaired, it is encoded alone.
        if (is_high(u) && i + 1 < text.size() && is_low(static_cast<char16_t>(text[i + 1]))) {
            char32_t low = static_cast<char16_t>(text[++i]);
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
        }
        put_utf8(out, u);
    }
    return out;
}

std::optional<CodePoint> next_code_point(std::string_view text)
{
    auto lead = static_cast<unsigned char>(text.front());
    std::size_t extra;
    char32_t cp;
    char32_t least;  // the smallest code point of this length: shorter forms are invalid
    if (lead < 0x80) {
        extra = 0, cp = lead, least = 0;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1, cp = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2, cp = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3, cp = lead & 0x07, least = 0x10000;
    } else {
        return std::nullopt;
    }
    if (text.size() <= extra)
        return std::nullopt;
    for (std::size_t k = 1; k <= extra; ++k) {
        auto c = static_cast<unsigned char>(text[k]);
        if ((c & 0xC0) != 0x80)
            return std::nullopt;
        cp = (cp << 6) | (c & 0x3F);
    }
    // The lead byte ranges let some bad forms through to here: E0 80 80 decodes to 0, below 0x800,
    // and F4 90 80 80 to 0x110000.
    if (cp < least || cp > 0x10FFFF)
        return std::nullopt;
    return CodePoint{cp, extra + 1};
}

int put_utf16(char32_t cp, wchar_t out[2])
{
    if (cp < 0x10000) {
        out[0] = static_cast<wchar_t>(cp);
        return 1;
    }
    // What is left fits in 20 bits, ten for each unit: 0x1F600 becomes 0xF600, then D83D and DE00.
    cp -= 0x10000;
    out[0] = static_cast<wchar_t>(0xD800 + (cp >> 10));
    out[1] = static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
    return 2;
}

std::optional<std::wstring> to_utf16(std::string_view text)
{
    std::wstring out;
    out.reserve(text.size());
    while (!text.empty()) {
        std::optional<CodePoint> cp = next_code_point(text);
        if (!cp)
            return std::nullopt;
        wchar_t units[2];
        out.append(units, static_cast<std::size_t>(put_utf16(cp->value, units)));
        text.remove_prefix(cp->size);
    }
    return out;
}

}  // namespace platform::win32
