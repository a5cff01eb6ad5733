// Names are UTF-16 on the system and UTF-8 inside the platform.
//
// Windows names are sequences of 16-bit units that need not be valid
// UTF-16: a lone surrogate is a legal name character. Such a unit is
// written as the three bytes its code point would take (the "WTF-8"
// convention), so that every name found can be handed back to the system
// and names the same file. Those bytes are not valid UTF-8, so the
// console shows them as stand-ins like any other invalid byte.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform::win32 {

std::string to_utf8(std::wstring_view text);

// The code point that starts `text`, which must not be empty (lone
// surrogates allowed), with the bytes it takes; nothing when `text` does
// not start with UTF-8.
struct CodePoint {
    char32_t value;
    std::size_t size;
};
std::optional<CodePoint> next_code_point(std::string_view text);

// Writes `cp` to `out` as UTF-16; returns the units written (1 or 2).
int put_utf16(char32_t cp, wchar_t out[2]);

// Nothing when `text` is not UTF-8 (lone surrogates allowed): no such
// text can name a file, since every name comes from to_utf8.
std::optional<std::wstring> to_utf16(std::string_view text);

}  // namespace platform::win32
