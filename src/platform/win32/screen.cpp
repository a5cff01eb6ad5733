// The screen on Windows: the console the process is attached to, or
// standard error as plain text when it has none, chosen at first use,
// after the start (which may have a setting to refuse on standard error
// first). Both displays live in static storage: nothing on the way to
// the screen takes from the heap.
#include <optional>

#include "common/core/screen.h"
#include "common/core/stdout.h"
#include "host.h"
#include "win32/console_window.h"
#include "win32/plain_display.h"
#include "win32/terminal.h"

namespace platform {
namespace win32 {
namespace {

std::optional<ConsoleWindow> console_window;
std::optional<PlainDisplay> plain_display;
Display* display = nullptr;

Display& the_display()
{
    if (display == nullptr)
        host::start();
    if (display == nullptr) {
        if (std::optional<FoundConsole> found = find_console())
            display = &console_window.emplace(std::move(*found));
        else
            display = &plain_display.emplace();
    }
    return *display;
}

}  // namespace

void forget_screen()
{
    screen::forget();
    forget_stdout();
    display = nullptr;
    console_window.reset();
    plain_display.reset();
}

}  // namespace win32

namespace host {

using win32::the_display;

ScreenShape screen_shape()
{
    return the_display().shape();
}

int screen_start_attribute()
{
    return the_display().start_attribute();
}

bool stdout_on_screen()
{
    return the_display().stdout_on_screen();
}

bool stderr_on_screen()
{
    return the_display().stderr_on_screen();
}

void show_text(int, int, const char* text, size_t size, int attribute)
{
    the_display().show_text(text, size, attribute);
}

void next_row(bool wrapped, bool, int, int, int)
{
    the_display().next_row(wrapped);
}

void move_in_row(int, int column)
{
    the_display().move_in_row(column);
}

const char* end_call(int, int)
{
    return the_display().end_call();
}

// Before a diagnostic nothing is put back: the console shows it in the
// attribute set last, and standard error as plain text has no colours.
// A refusal at the start comes before any display is chosen.
const char* hand_on(bool)
{
    return win32::display == nullptr ? nullptr : win32::display->hand_on();
}

void restore_screen()
{
    if (win32::display != nullptr)
        win32::display->restore();
}

const char* console_target()
{
    return the_display().target();
}

}  // namespace host
}  // namespace platform
