// The console display without a console: standard error, as plain text
// with CR LF line breaks. The shared cursor model (common/screen.h)
// keeps the PC's layout with blanks: a line feed keeps the column, rows
// end at 80 columns.
#pragma once

#include <string>
#include <windows.h>

#include "common/screen.h"
#include "win32/display.h"

namespace platform::win32 {

class PlainDisplay final : public Display {
public:
    PlainDisplay();

    void literal(const char* text, std::size_t size) override
    {
        screen_.put(out_, std::string_view(text, size), true);
    }
    void data(const char* text, std::size_t size) override
    {
        screen_.put(out_, std::string_view(text, size), false);
    }
    void pad(int columns) override { screen_.pad(out_, columns); }

    ScreenFacts facts() const override;
    int attribute() const override { return screen_.attribute(); }
    void set_attribute(int attr) override { screen_.set_attribute(attr); }
    void end() override;

    void note_stdout_line_break() override;
    void before_diagnostic() override;
    void after_diagnostic(int columns) override;
    void finish() override {}

private:
    // Writes `text` to standard error; when that fails, ends the program.
    void send(const std::string& text);

    // Light grey on black, the PC's usual start.
    static constexpr int start_attribute_ = 0x07;

    HANDLE err_;
    bool stdout_same_;  // standard output goes to the same file or pipe
    Screen screen_;
    std::string out_;
    bool failed_ = false;
};

}  // namespace platform::win32
