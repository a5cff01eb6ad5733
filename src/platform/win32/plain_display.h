// The console display without a console: standard error, as plain text
// with CR LF row ends. The core keeps the cursor and the PC's layout:
// here a line feed's column is kept with blanks, and rows end at 80
// columns. Each console call's text is written as the call ends.
#pragma once

#include <windows.h>

#include "win32/display.h"

namespace platform::win32 {

class PlainDisplay final : public Display {
public:
    PlainDisplay();

    // Mode 3: 80-column colour text, light grey on black at start.
    host::ScreenShape shape() const override { return {80, 25, -1, -1, 3}; }
    int start_attribute() const override { return 0x07; }
    bool stdout_on_screen() const override { return stdout_same_; }
    bool stderr_on_screen() const override { return true; }

    // No colours: the attribute is not shown.
    void show_text(const char* text, std::size_t size, int) override { append(text, size); }
    void next_row(bool) override { append("\r\n", 2); }
    void move_in_row(int column) override;
    const char* end_call() override { return write_out(); }
    const char* hand_on() override { return write_out(); }
    void restore() override {}
    const char* target() const override { return "standard error"; }

private:
    void append(const char* bytes, std::size_t size);
    const char* write_out();

    HANDLE err_;
    bool stdout_same_;  // standard output goes to the same file or pipe
    char held_[4096];   // written out when full
    std::size_t used_ = 0;
    DWORD error_ = 0;   // after a write has failed, nothing more is written
};

}  // namespace platform::win32
