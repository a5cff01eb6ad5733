#include "win32/console_window.h"

#include <atomic>

#include "win32/errors.h"
#include "win32/streams.h"

namespace platform::win32 {
namespace {

// A break ends the program as it would have anyway, but leaves the
// console in its own attribute and mode. The handler runs on a thread of
// its own.
struct BreakRestore {
    HANDLE out = nullptr;
    WORD attributes = 0;
    DWORD mode = 0;
};
BreakRestore break_restore;
std::atomic<bool> restore_on_break{false};

BOOL WINAPI on_break(DWORD)
{
    if (restore_on_break.exchange(false)) {
        ::SetConsoleTextAttribute(break_restore.out, break_restore.attributes);
        ::SetConsoleMode(break_restore.out, break_restore.mode);
    }
    return FALSE;
}

// Processed output (CR and LF act) with the PC's immediate wrap: no VT
// processing and no DISABLE_NEWLINE_AUTO_RETURN, which bring a
// terminal's deferred wrap.
DWORD pc_mode(DWORD mode)
{
    return (mode | ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT) &
           ~static_cast<DWORD>(ENABLE_VIRTUAL_TERMINAL_PROCESSING | DISABLE_NEWLINE_AUTO_RETURN);
}

}  // namespace

std::optional<FoundConsole> find_console()
{
    UniqueHandle out(::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                   nullptr));
    CONSOLE_SCREEN_BUFFER_INFO info;
    DWORD mode;
    if (!out || !::GetConsoleScreenBufferInfo(out.get(), &info) || !::GetConsoleMode(out.get(), &mode))
        return std::nullopt;
    return FoundConsole{std::move(out), info.wAttributes, mode};
}

ConsoleWindow::ConsoleWindow(FoundConsole console)
    : out_(std::move(console.out)),
      start_attributes_(console.attributes),
      start_mode_(console.mode),
      wanted_(console.attributes & 0xFF),
      shown_(console.attributes & 0xFF),
      text_(out_.get())
{
    break_restore = {out_.get(), start_attributes_, start_mode_};
    ::SetConsoleCtrlHandler(on_break, TRUE);
    restore_on_break = true;
    ::SetConsoleMode(out_.get(), pc_mode(start_mode_));
}

ConsoleWindow::~ConsoleWindow()
{
    restore_on_break = false;
    ::SetConsoleCtrlHandler(on_break, FALSE);
}

// Mode 3: 80-column colour text. The cursor's row is counted in the
// window, and kept within it.
host::ScreenShape ConsoleWindow::shape() const
{
    CONSOLE_SCREEN_BUFFER_INFO ci;
    int width = 80, height = 25, x = 0, y = 0;
    if (::GetConsoleScreenBufferInfo(out_.get(), &ci)) {
        width = ci.dwSize.X;
        height = ci.srWindow.Bottom - ci.srWindow.Top + 1;
        x = ci.dwCursorPosition.X;
        y = ci.dwCursorPosition.Y - ci.srWindow.Top;
    }
    int row = y < 0 ? 0 : y >= height ? height - 1 : y;
    return {width, height, row, x, 3};
}

bool ConsoleWindow::stderr_on_screen() const
{
    return is_console(std_handle(STD_ERROR_HANDLE));
}

void ConsoleWindow::show_text(const char* text, std::size_t size, int attribute)
{
    wanted_ = attribute & 0xFF;
    if (size == 0)
        return;
    apply(wanted_);
    text_.add(text, size);
}

// The console has wrapped by itself; a line feed of its own goes down
// (scrolling at the bottom, the new row filled in the attribute set) and
// to the first column.
void ConsoleWindow::next_row(bool wrapped)
{
    if (wrapped)
        return;
    apply(wanted_);
    text_.add("\n", 1);
}

// After a line feed the column is put back with the console's cursor
// functions, once what goes before it is written.
void ConsoleWindow::move_in_row(int column)
{
    if (column == 0) {
        text_.add("\r", 1);
        return;
    }
    write_out();
    CONSOLE_SCREEN_BUFFER_INFO ci;
    if (::GetConsoleScreenBufferInfo(out_.get(), &ci))
        ::SetConsoleCursorPosition(out_.get(), {static_cast<SHORT>(column), ci.dwCursorPosition.Y});
}

void ConsoleWindow::restore()
{
    restore_on_break = false;
    ::SetConsoleTextAttribute(out_.get(), start_attributes_);
    shown_ = start_attributes_ & 0xFF;
    ::SetConsoleMode(out_.get(), start_mode_);
}

// What is gathered is written in the attribute it was gathered in.
void ConsoleWindow::apply(int attribute)
{
    if (attribute == shown_)
        return;
    write_out();
    ::SetConsoleTextAttribute(out_.get(), static_cast<WORD>(attribute));
    shown_ = attribute;
}

const char* ConsoleWindow::write_out()
{
    DWORD err = text_.write_out();
    return err == 0 ? nullptr : describe_win32(err);
}

}  // namespace platform::win32
