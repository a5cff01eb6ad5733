/*
 * Decodes UTF-8 one code point at a time into a fixed UTF-16 buffer, which empties to the console
 * when nearly full or on request.
 */
#include "win32/console_text.h"

#include <optional>
#include <string_view>

#include "win32/utf.h"

namespace platform::win32 {

void ConsoleText::add(const char* text, std::size_t size)
{
    std::string_view rest(text, size);
    while (!rest.empty()) {
        std::optional<CodePoint> cp = next_code_point(rest);
        add_code_point(cp ? cp->value : U'\uFFFD');
        rest.remove_prefix(cp ? cp->size : 1);
    }
}

// A surrogate pair is never split between two writes.
void ConsoleText::add_code_point(char32_t cp)
{
    // Room for two units is required before the character's length is known: at 2047 of 2048 even
    // a single unit forces a write.
    if (used_ + 2 > std::size(units_))
        write_out();
    used_ += static_cast<std::size_t>(put_utf16(cp, units_ + used_));
}

DWORD ConsoleText::write_out()
{
    const wchar_t* next = units_;
    std::size_t left = used_;
    // Emptied even if the write fails, so later text still finds room and is dropped.
    used_ = 0;
    while (left > 0 && error_ == 0) {
        DWORD done = 0;
        if (!::WriteConsoleW(console_, next, static_cast<DWORD>(left), &done, nullptr))
            error_ = ::GetLastError();
        // A successful call that took nothing would otherwise repeat forever.
        if (done == 0 && error_ == 0)
            error_ = ERROR_WRITE_FAULT;
        next += done;
        left -= done;
    }
    return error_;
}

}  // namespace platform::win32
