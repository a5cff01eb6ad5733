#include "win32/console_window.h"

#include <atomic>
#include <optional>

#include "common/visible_text.h"
#include "win32/streams.h"
#include "win32/utf.h"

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

std::unique_ptr<ConsoleWindow> ConsoleWindow::open()
{
    UniqueHandle out(::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                   nullptr));
    CONSOLE_SCREEN_BUFFER_INFO info;
    DWORD mode;
    if (!out || !::GetConsoleScreenBufferInfo(out.get(), &info) || !::GetConsoleMode(out.get(), &mode))
        return nullptr;
    return std::make_unique<ConsoleWindow>(std::move(out), info.wAttributes, mode);
}

ConsoleWindow::ConsoleWindow(UniqueHandle out, WORD attributes, DWORD mode)
    : out_(std::move(out)),
      start_attributes_(attributes),
      start_mode_(mode),
      attr_(attributes & 0xFF),
      shown_attr_(attributes & 0xFF)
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

void ConsoleWindow::put_glyphs(std::string_view text)
{
    while (!text.empty()) {
        // Printable ASCII is its own UTF-16.
        std::size_t run = 0;
        while (run < text.size() && text[run] >= 0x20 && text[run] < 0x7F)
            ++run;
        if (run > 0) {
            pending_.append(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(run));
            text.remove_prefix(run);
            continue;
        }
        Glyph g = next_glyph(text);
        if (std::optional<std::wstring> wide = to_utf16(g.bytes))
            pending_ += *wide;
        text.remove_prefix(static_cast<std::size_t>(g.consumed));
    }
}

void ConsoleWindow::literal(const char* data, std::size_t size)
{
    std::string_view text(data, size);
    while (!text.empty()) {
        std::size_t n = text.find_first_of("\n\r");
        put_glyphs(text.substr(0, n));
        if (n == std::string_view::npos)
            return;
        if (text[n] == '\n')
            line_feed();
        else
            pending_ += L'\r';
        text.remove_prefix(n + 1);
    }
}

void ConsoleWindow::data(const char* text, std::size_t size)
{
    put_glyphs(std::string_view(text, size));
}

void ConsoleWindow::pad(int columns)
{
    pending_.append(static_cast<std::size_t>(columns), L' ');
}

void ConsoleWindow::set_attribute(int attr)
{
    flush();
    attr_ = attr & 0xFF;
}

void ConsoleWindow::apply_attribute()
{
    if (attr_ != shown_attr_) {
        ::SetConsoleTextAttribute(out_.get(), static_cast<WORD>(attr_));
        shown_attr_ = attr_;
    }
}

void ConsoleWindow::flush()
{
    if (pending_.empty())
        return;
    apply_attribute();
    write_console(out_.get(), pending_);
    pending_.clear();
}

// Down one row, in the same column. The console's own line feed goes
// down (scrolling at the bottom, the new row filled in the current
// attribute) and to the first column; the column is then put back.
void ConsoleWindow::line_feed()
{
    flush();
    apply_attribute();
    CONSOLE_SCREEN_BUFFER_INFO before, after;
    bool known = ::GetConsoleScreenBufferInfo(out_.get(), &before);
    write_console(out_.get(), L"\n");
    if (known && before.dwCursorPosition.X != 0 && ::GetConsoleScreenBufferInfo(out_.get(), &after))
        ::SetConsoleCursorPosition(out_.get(), {before.dwCursorPosition.X, after.dwCursorPosition.Y});
}

// Mode 3: 80-column colour text. The cursor's row is counted in the
// window, and kept within it.
ScreenFacts ConsoleWindow::facts() const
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
    return {width, height, row, x, attr_, start_attributes_ & 0x7F, 3};
}

// A diagnostic on this console starts on a row of its own.
void ConsoleWindow::before_diagnostic()
{
    flush();
    CONSOLE_SCREEN_BUFFER_INFO ci;
    if (is_console(std_handle(STD_ERROR_HANDLE)) && ::GetConsoleScreenBufferInfo(out_.get(), &ci) &&
        ci.dwCursorPosition.X != 0)
        write_console(out_.get(), L"\n");
}

void ConsoleWindow::finish()
{
    flush();
    restore_on_break = false;
    ::SetConsoleTextAttribute(out_.get(), start_attributes_);
    shown_attr_ = start_attributes_ & 0xFF;
    ::SetConsoleMode(out_.get(), start_mode_);
}

}  // namespace platform::win32
