/*
 * Turns raw bytes into glyphs one at a time and measures text by walking those glyphs. ASCII is
 * settled by its byte value alone; the rest is decoded by utf8proc and then judged by its Unicode
 * category. A glyph's bytes view either static storage or the input, so the caller's text must
 * outlive it.
 */
#include "common/visible_text.h"

#include <utf8proc.h>

namespace platform {
namespace {

// UTF-8 for U+2400..U+2421: E2 90 80 + c.
constexpr char control_pictures[33][4] = {
#define PIC(n) {'\xE2', '\x90', static_cast<char>(0x80 + (n)), 0}
    PIC(0),  PIC(1),  PIC(2),  PIC(3),  PIC(4),  PIC(5),  PIC(6),  PIC(7),
    PIC(8),  PIC(9),  PIC(10), PIC(11), PIC(12), PIC(13), PIC(14), PIC(15),
    PIC(16), PIC(17), PIC(18), PIC(19), PIC(20), PIC(21), PIC(22), PIC(23),
    PIC(24), PIC(25), PIC(26), PIC(27), PIC(28), PIC(29), PIC(30), PIC(31),
    PIC(0x21),  // DEL
#undef PIC
};
constexpr std::string_view replacement = "\xEF\xBF\xBD";

bool shown_as_replacement(utf8proc_int32_t cp)
{
    switch (utf8proc_category(cp)) {
    case UTF8PROC_CATEGORY_CC:  // C1 controls (C0 and DEL are handled before)
    case UTF8PROC_CATEGORY_CF:  // bidirectional overrides, zero-width joiners...
    case UTF8PROC_CATEGORY_CN:  // unassigned
    case UTF8PROC_CATEGORY_CS:
    case UTF8PROC_CATEGORY_ZL:  // line and paragraph separators
    case UTF8PROC_CATEGORY_ZP:
        return true;
    default:
        return false;
    }
}

}  // namespace

Glyph next_glyph(std::string_view text)
{
    auto byte = static_cast<unsigned char>(text[0]);
    if (byte < 0x20)
        return {control_pictures[byte], 1, 1};
    // DEL sits at index 32, right after the C0 controls, though its picture is U+2421.
    if (byte == 0x7F)
        return {control_pictures[32], 1, 1};
    if (byte < 0x80)
        return {text.substr(0, 1), 1, 1};

    utf8proc_int32_t cp = 0;
    auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                              static_cast<utf8proc_ssize_t>(text.size()), &cp);
    // Invalid or cut-off UTF-8 uses up one byte, and decoding resumes at the next: a trailing E2
    // 82 gives two replacements.
    if (n <= 0)
        return {replacement, 1, 1};
    // A valid character is consumed whole: C2 85 gives one replacement for two bytes.
    if (shown_as_replacement(cp))
        return {replacement, 1, static_cast<int>(n)};
    int width = utf8proc_charwidth(cp);
    return {text.substr(0, static_cast<std::size_t>(n)), width, static_cast<int>(n)};
}

int display_width(std::string_view text)
{
    int columns = 0;
    while (!text.empty()) {
        std::size_t run = printable_ascii_run(text);  // most names
        columns += static_cast<int>(run);
        text.remove_prefix(run);
        if (text.empty())
            break;
        // Consumes at least one byte, so the loop ends.
        Glyph g = next_glyph(text);
        columns += g.columns;
        text.remove_prefix(static_cast<std::size_t>(g.consumed));
    }
    return columns;
}

}  // namespace platform
