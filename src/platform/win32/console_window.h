// The console display on the Windows console: the PC attribute is the
// console's own attribute (the bits mean the same: blue 1, green 2, red
// 4, intensity 8, and the background above them), and text is written
// as UTF-16 with WriteConsoleW, a console call's text at once.
//
// The cursor is the console's own. The console is a grid of cells with a
// cursor, as the PC screen was: with the output mode set here it moves
// to the next row as soon as the last column is written, and scrolls at
// the bottom, as the PC did. Only the PC's line feed, which keeps the
// column, is made with the console's cursor functions. Standard output
// and standard error move that same cursor when they are this console,
// so the core asks the console where the cursor is as each call begins,
// where a model of its own would have to be told of every other writer.
//
// No virtual-terminal sequences are written, not even where the console
// is a pseudo-terminal: the console turns its attributes into whatever
// its host needs, and with VT processing off a name can never be taken
// for a sequence.
#pragma once

#include <optional>

#include "win32/console_text.h"
#include "win32/display.h"
#include "win32/unique_handle.h"

namespace platform::win32 {

// The console this process is attached to, as found: its screen buffer,
// its attribute and its output mode.
struct FoundConsole {
    UniqueHandle out;
    WORD attributes;
    DWORD mode;
};

// Nothing when the process has no console (or it cannot be used).
std::optional<FoundConsole> find_console();

class ConsoleWindow final : public Display {
public:
    // Takes the console over, in the PC's output mode, until restore().
    explicit ConsoleWindow(FoundConsole console);
    ~ConsoleWindow();

    // The start attribute is the console's, blink bit cleared.
    host::ScreenShape shape() const override;
    int start_attribute() const override { return start_attributes_ & 0x7F; }
    // Standard output on the console moves its cursor itself, at once.
    bool stdout_on_screen() const override { return false; }
    bool stderr_on_screen() const override;

    void show_text(const char* text, std::size_t size, int attribute) override;
    void next_row(bool wrapped) override;
    void move_in_row(int column) override;
    const char* end_call() override { return write_out(); }
    // A diagnostic on the console is shown in the attribute set last.
    const char* hand_on() override { return write_out(); }
    void restore() override;
    const char* target() const override { return "the console"; }

private:
    void apply(int attribute);
    const char* write_out();

    UniqueHandle out_;
    WORD start_attributes_;
    DWORD start_mode_;
    int wanted_;  // the attribute for the next text
    int shown_;   // what the console is set to now
    ConsoleText text_;  // what the console has not been given yet
};

}  // namespace platform::win32
