// The console display: the Windows console when the process has one
// (console_window.h), standard error as plain text otherwise
// (plain_display.h). Each cprintf call is formatted in full and then
// written at once.
#include "platform/console.h"

#include <cstdarg>
#include <memory>

#include "common/core/console_format.h"
#include "common/stdout.h"
#include "host.h"
#include "win32/console_window.h"
#include "win32/plain_display.h"
#include "win32/terminal.h"

namespace platform {
namespace win32 {
namespace {

std::unique_ptr<Display> display;

Display& the_display()
{
    if (!display)
        host::start();  // which may use the console to say a setting is refused
    if (!display) {
        display = ConsoleWindow::open();
        if (!display)
            display = std::make_unique<PlainDisplay>();
    }
    return *display;
}

}  // namespace
}  // namespace win32

using namespace win32;

namespace host {

// The console's text is written at once: standard output's needs nothing
// before it.
void console_before_stdout() {}

void console_note_stdout_line_break()
{
    the_display().note_stdout_line_break();
}

void console_before_diagnostic()
{
    the_display().before_diagnostic();
}

void console_after_diagnostic(int columns)
{
    the_display().after_diagnostic(columns);
}

void console_finish()
{
    if (display)
        display->finish();
}

}  // namespace host

namespace win32 {

void reset_console()
{
    display.reset();
    reset_stdout();
}

}  // namespace win32

void gettextinfo(text_info* info)
{
    fill_text_info(*info, the_display().facts());
}

void textcolor(int colour)
{
    Display& d = the_display();
    d.set_attribute(with_colour(d.attribute(), colour));
}

void textattr(int attr)
{
    the_display().set_attribute(attr);
}

int cprintf(const char* fmt, ...)
{
    Display& d = the_display();
    va_list ap;
    va_start(ap, fmt);
    int n = format_console(d, fmt, ap);
    va_end(ap);
    d.end();
    return n;
}

}  // namespace platform
