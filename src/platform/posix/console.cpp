// The console display on a POSIX host: the controlling terminal when
// there is one, standard error as plain text otherwise. Colour and cursor
// sequences are written only to a terminal whose TERM is set, not empty
// and not "dumb", and not when NO_COLOR is set. Each cprintf call is formatted in full, and
// written at once to a terminal; a file or pipe gets it a line
// at a time. When the console's target can no longer
// be written, the program ends.
#include "platform/console.h"

#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "common/core/console_format.h"
#include "common/core/screen_facts.h"
#include "common/screen.h"
#include "common/stdout.h"
#include "common/visible_text.h"
#include "host.h"
#include "platform/diag.h"
#include "platform/output.h"
#include "posix/breaks.h"
#include "posix/errors.h"
#include "posix/streams.h"
#include "posix/syscalls.h"
#include "posix/terminal.h"
#include "posix/unique_fd.h"

namespace platform {
namespace posix {
namespace {

// The attribute the console starts in: light grey on black, which the
// screen shows in the terminal's own colours.
constexpr int start_attribute = 0x07;

struct Console {
    bool ready = false;
    UniqueFd tty;
    int fd = 2;
    bool terminal = false;
    bool escapes = false;
    bool stdout_same = false;
    bool stderr_same = false;
    bool failed = false;   // its target can no longer be written
    std::string pending;   // text for a target that is no terminal
    std::optional<Screen> screen;
};

Console console;

// Set by the SIGWINCH handler.
volatile sig_atomic_t resized = 0;

void on_resize(int)
{
    resized = 1;
}

// The sweep's system calls go on across a resize.
void catch_resizes()
{
    struct sigaction sa = {};
    sa.sa_handler = on_resize;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGWINCH, &sa, nullptr);
}

bool terminal_size(int fd, int& width, int& height)
{
    struct winsize ws;
    if (sys.window_size(fd, &ws) != 0 || ws.ws_col == 0)
        return false;
    width = ws.ws_col;
    height = ws.ws_row > 0 ? ws.ws_row : 25;
    return true;
}

// Whether `fd` is this process's controlling terminal. (Comparing device
// numbers does not tell: /dev/tty is a device of its own.)
bool is_controlling_terminal(int fd)
{
    pid_t session = sys.getsid(0);
    return sys.isatty(fd) && session != -1 && sys.tcgetsid(fd) == session;
}

bool same_target(int a, int b)
{
    if (console.tty.valid() && b == console.tty.get())
        return is_controlling_terminal(a);
    struct stat sa, sb;
    if (sys.fstat(a, &sa) != 0 || sys.fstat(b, &sb) != 0)
        return false;
    if (S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode))
        return sa.st_rdev == sb.st_rdev;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool colour_allowed()
{
    const char* term = std::getenv("TERM");
    const char* no_colour = std::getenv("NO_COLOR");
    return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0 &&
           (no_colour == nullptr || *no_colour == '\0');
}

void open_console()
{
    console.ready = true;
    console.tty.reset(sys.openat(AT_FDCWD, "/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC));
    if (console.tty.valid() && sys.isatty(console.tty.get())) {
        console.fd = console.tty.get();
        console.terminal = true;
    } else {
        console.tty.reset();
        console.fd = 2;
        console.terminal = sys.isatty(2) != 0;
    }
    console.escapes = console.terminal && colour_allowed();
    int width = 80, height = 25;
    if (console.terminal) {
        catch_resizes();
        terminal_size(console.fd, width, height);
    }
    console.screen.emplace(width, height, start_attribute, console.escapes, console.terminal);
    console.stdout_same = same_target(1, console.fd);
    console.stderr_same = same_target(2, console.fd);
}

Console& the_console()
{
    if (!console.ready) {
        host::start();
        if (!console.ready)
            open_console();
    }
    if (resized) {
        resized = 0;
        int width, height;
        if (terminal_size(console.fd, width, height))
            console.screen->set_size(width, height);
    }
    return console;
}

void send(Console& c, const char* data, std::size_t size)
{
    if (c.failed)
        return;
    if (int err = write_all(c.fd, data, size))
        console_write_failed(err);
}

void write_pending(Console& c)
{
    if (c.pending.empty())
        return;
    send(c, c.pending.data(), c.pending.size());
    c.pending.clear();
}

// A terminal gets each call's text at once. A file or pipe, which no one
// watches as it fills, gets it a line at a time: written out at the next
// safe point, which a line break of standard output is, so that a report
// line is handed on as soon as it ends.
void emit(Console& c, const std::string& out)
{
    if (out.empty() || c.failed)
        return;
    if (c.stdout_same)
        flush_stdout();
    if (c.terminal) {
        send(c, out.data(), out.size());
    } else {
        c.pending += out;
        console_text_held = true;
    }
}

// One cprintf call's pieces, shown on the screen model.
class ScreenSink final : public ConsoleSink {
public:
    explicit ScreenSink(Screen& screen) : screen_(screen) { out.reserve(128); }
    void literal(const char* text, std::size_t size) override
    {
        screen_.put(out, std::string_view(text, size), true);
    }
    void data(const char* text, std::size_t size) override
    {
        screen_.put(out, std::string_view(text, size), false);
    }
    void pad(int columns) override { screen_.pad(out, columns); }
    int columns(const char* text, std::size_t size) override
    {
        return display_width(std::string_view(text, size));
    }
    std::string out;  // the bytes for the target

private:
    Screen& screen_;
};

}  // namespace
}  // namespace posix

using namespace posix;

namespace host {

void console_before_stdout()
{
    Console& c = the_console();
    if (c.stdout_same)
        write_pending(c);
}

void console_note_stdout_line_break()
{
    Console& c = the_console();
    if (c.stdout_same) {
        c.screen->note_line_break();
        console_text_held = true;
    }
}

void console_before_diagnostic()
{
    Console& c = the_console();
    if (!c.stderr_same)
        return;
    // The diagnostic is no console text: it starts on a row of its own,
    // in the terminal's own colours, whatever the console's attribute.
    std::string out;
    c.screen->end_partial_row(out);
    c.screen->finish(out);
    emit(c, out);
    write_pending(c);
}

void console_after_diagnostic(int columns)
{
    Console& c = the_console();
    if (!c.stderr_same)
        return;
    c.screen->note_line(columns);
}

void console_finish()
{
    if (!console.ready)
        return;
    std::string out;
    console.screen->finish(out);
    emit(console, out);
    write_pending(console);
}

}  // namespace host

namespace posix {

bool console_text_held = false;

void console_write_pending()
{
    if (!console.ready)
        return;
    console_text_held = false;
    write_pending(console);
    if (console.stdout_same)
        flush_stdout();
}

void console_write_failed(int err)
{
    console.failed = true;
    if (err == EINTR)
        stop_if_broken();
    // The report has no channel left. Standard error, when it goes
    // elsewhere, is told why the sweep ends.
    if (console.ready && !console.stderr_same)
        warnx("%s: %s", console.terminal ? "the terminal" : "standard error",
              describe_errno(err));
    platform::exit(1);
}

void diagnostic_write_failed(int err)
{
    if (console.ready && console.stderr_same)
        console_write_failed(err);
    if (err == EINTR)
        stop_if_broken();
}

void reset_console()
{
    console = Console{};
    console_text_held = false;
    resized = 0;
    reset_stdout();
}

}  // namespace posix

void gettextinfo(text_info* info)
{
    Screen& s = *the_console().screen;
    // Mode 3: 80-column colour text.
    fill_text_info(*info, {s.width(), s.height(), s.row(), s.column(), s.attribute(),
                           start_attribute, 3});
}

void textcolor(int colour)
{
    Screen& s = *the_console().screen;
    s.set_attribute(with_colour(s.attribute(), colour));
}

void textattr(int attr)
{
    the_console().screen->set_attribute(attr);
}

int cprintf(const char* fmt, ...)
{
    Console& c = the_console();
    ScreenSink sink(*c.screen);
    // The attribute's colours come first, even in a call that writes no
    // text.
    c.screen->put(sink.out, {}, true);
    va_list ap;
    va_start(ap, fmt);
    format_console(sink, fmt, ap);
    va_end(ap);
    emit(c, sink.out);
    return static_cast<int>(sink.out.size());
}

}  // namespace platform
