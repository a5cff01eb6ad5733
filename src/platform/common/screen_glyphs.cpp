// The glyphs of host_screen.h for the hosts whose screens take UTF-8
// (POSIX, Win32): every character shown visibly, as visible_text.h
// makes it.
#include <string_view>

#include "common/visible_text.h"
#include "host_screen.h"

namespace platform::host {

std::size_t plain_run(const char* text, std::size_t size)
{
    return printable_ascii_run(std::string_view(text, size));
}

Glyph glyph_at(const char* text, std::size_t size)
{
    platform::Glyph g = next_glyph(std::string_view(text, size));
    return {g.bytes.data(), g.bytes.size(), g.columns, static_cast<std::size_t>(g.consumed)};
}

}  // namespace platform::host
