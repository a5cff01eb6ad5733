// UTF-8 text on its way to a console screen buffer, which takes UTF-16:
// gathered in a buffer of its own (no heap, so no allocation can fail on
// the way to the screen), written out with WriteConsoleW when full and
// when asked.
#pragma once

#include <cstddef>
#include <windows.h>

namespace platform::win32 {

class ConsoleText {
public:
    explicit ConsoleText(HANDLE console) : console_(console) {}
    ConsoleText(const ConsoleText&) = delete;
    ConsoleText& operator=(const ConsoleText&) = delete;

    // Adds `size` bytes of UTF-8; a byte that starts no UTF-8 sequence
    // shows as U+FFFD.
    void add(const char* text, std::size_t size);

    // Writes out what is gathered. Returns 0, or the error of the write
    // that failed, now or before: after one has failed nothing more is
    // written.
    DWORD write_out();

private:
    void add_code_point(char32_t cp);

    HANDLE console_;
    wchar_t units_[2048];
    std::size_t used_ = 0;
    DWORD error_ = 0;
};

}  // namespace platform::win32
