// The console display on the Windows console: the PC attribute is the
// console's own attribute (the bits mean the same: blue 1, green 2, red
// 4, intensity 8, and the background above them), and text is written
// as UTF-16 with WriteConsoleW.
//
// The cursor is the console's own. The console is a grid of cells with a
// cursor, as the PC screen was: with the output mode set here it moves
// to the next row as soon as the last column is written, and scrolls at
// the bottom, as the PC did. Only the PC's line feed, which keeps the
// column, is made with the console's cursor functions. Standard output
// and standard error move that same cursor when they are this console,
// so asking the console where the cursor is never goes wrong, where a
// model of our own would have to be told of every other writer.
//
// No virtual-terminal sequences are written, not even where the console
// is a pseudo-terminal: the console turns its attributes into whatever
// its host needs, and with VT processing off a name can never be taken
// for a sequence.
#pragma once

#include <memory>
#include <string>

#include "win32/display.h"
#include "win32/unique_handle.h"

namespace platform::win32 {

class ConsoleWindow final : public Display {
public:
    // The console this process is attached to, or nullptr when it has
    // none (or it cannot be used).
    static std::unique_ptr<ConsoleWindow> open();

    // Takes over `out`, a console screen buffer, found in `attributes`
    // and output mode `mode`.
    ConsoleWindow(UniqueHandle out, WORD attributes, DWORD mode);
    ~ConsoleWindow() override;

    void literal(const char* text, std::size_t size) override;
    void data(const char* text, std::size_t size) override;
    void pad(int columns) override;

    // The PC attribute in force at start is the console's, blink bit
    // cleared.
    ScreenFacts facts() const override;
    int attribute() const override { return attr_; }
    void set_attribute(int attr) override;
    void end() override { flush(); }

    void note_stdout_line_break() override {}
    void before_diagnostic() override;
    void after_diagnostic(int) override {}
    void finish() override;

private:
    void put_glyphs(std::string_view text);
    void apply_attribute();
    void flush();
    void line_feed();

    UniqueHandle out_;
    WORD start_attributes_;
    DWORD start_mode_;
    int attr_;
    int shown_attr_;        // what the console is set to now
    std::wstring pending_;  // text of this call not yet written
};

}  // namespace platform::win32
