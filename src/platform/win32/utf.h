// Names are UTF-16 on the system and UTF-8 inside the platform.
//
// Windows names are sequences of 16-bit units that need not be valid
// UTF-16: a lone surrogate is a legal name character. Such a unit is
// written as the three bytes its code point would take (the "WTF-8"
// convention), so that every name found can be handed back to the system
// and names the same file. Those bytes are not valid UTF-8, so the
// console shows them as stand-ins like any other invalid byte.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::win32 {

std::string to_utf8(std::wstring_view text);

// Nothing when `text` is not UTF-8 (lone surrogates allowed): no such
// text can name a file, since every name comes from to_utf8.
std::optional<std::wstring> to_utf16(std::string_view text);

}  // namespace platform::win32
