// The screen on a POSIX host: the controlling terminal when there is
// one, standard error as plain text otherwise. The core keeps the cursor;
// this turns its moves into bytes. A PC line feed keeps the column, which
// a terminal's does not, so the column is put back with a cursor
// sequence (or blanks, where there are no sequences); a PC row ends as
// its last cell is written, where a terminal waits for the next
// character, so each row's end is written out. Colour and cursor
// sequences go only to a terminal whose TERM is set, not empty and not
// "dumb", and not when NO_COLOR is set.
//
// A terminal gets each console call's text at once. A file or pipe, which
// no one watches as it fills, gets it at the next safe point, which a
// report line's line break is.
#include "host_screen.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/core/screen.h"
#include "common/core/stdout.h"
#include "common/sgr.h"
#include "host.h"
#include "posix/errors.h"
#include "posix/streams.h"
#include "posix/syscalls.h"
#include "posix/terminal.h"
#include "posix/unique_fd.h"

namespace platform {
namespace posix {
namespace {

// The attribute the console starts in: light grey on black, which the
// terminal shows in its own colours.
constexpr int start_attribute = 0x07;

struct Target {
    bool ready = false;
    UniqueFd tty;
    int fd = 2;
    bool terminal = false;
    bool escapes = false;
    bool stdout_same = false;
    bool stderr_same = false;
    int width = 80, height = 25;
    int shown = start_attribute;     // the attribute the terminal shows now
    const char* failure = nullptr;   // why a write of it failed
    std::size_t used = 0;
    char held[8192];                 // bytes not yet written
};

Target target;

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
    if (target.tty.valid() && b == target.tty.get())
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

void open_target()
{
    target.ready = true;
    target.tty.reset(sys.openat(AT_FDCWD, "/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC));
    if (target.tty.valid() && sys.isatty(target.tty.get())) {
        target.fd = target.tty.get();
        target.terminal = true;
    } else {
        target.tty.reset();
        target.fd = 2;
        target.terminal = sys.isatty(2) != 0;
    }
    target.escapes = target.terminal && colour_allowed();
    if (target.terminal) {
        catch_resizes();
        terminal_size(target.fd, target.width, target.height);
    }
    target.stdout_same = same_target(1, target.fd);
    target.stderr_same = same_target(2, target.fd);
}

// The drive settings are checked before anything is shown.
Target& the_target()
{
    if (!target.ready) {
        host::start();
        if (!target.ready)
            open_target();
    }
    return target;
}

void write_held()
{
    if (target.used == 0)
        return;
    if (target.failure == nullptr) {
        if (int err = write_all(target.fd, target.held, target.used))
            target.failure = describe_errno(err);
    }
    target.used = 0;
}

void append(const char* bytes, std::size_t size)
{
    while (size > 0) {
        if (target.used == sizeof target.held)
            write_held();
        std::size_t piece = std::min(size, sizeof target.held - target.used);
        std::memcpy(target.held + target.used, bytes, piece);
        target.used += piece;
        bytes += piece;
        size -= piece;
    }
}

void append(std::string_view text)
{
    append(text.data(), text.size());
}

void show_attribute(int attribute)
{
    if (target.escapes && attribute != target.shown) {
        append(sgr_for(attribute, start_attribute));
        target.shown = attribute;
    }
}

}  // namespace

void forget_screen()
{
    screen::forget();
    forget_stdout();
    target.tty.reset();
    target.ready = false;
    target.fd = 2;
    target.terminal = target.escapes = target.stdout_same = target.stderr_same = false;
    target.width = 80;
    target.height = 25;
    target.shown = start_attribute;
    target.failure = nullptr;
    target.used = 0;
    resized = 0;
}

}  // namespace posix

namespace host {

using posix::target;

ScreenShape screen_shape()
{
    posix::the_target();
    if (posix::resized) {
        posix::resized = 0;
        posix::terminal_size(target.fd, target.width, target.height);
    }
    // Mode 3: 80-column colour text.
    return {target.width, target.height, -1, -1, 3};
}

int screen_start_attribute()
{
    posix::the_target();
    return posix::start_attribute;
}

bool stdout_on_screen()
{
    return posix::the_target().stdout_same;
}

bool stderr_on_screen()
{
    return posix::the_target().stderr_same;
}

void show_text(int, int, const char* text, std::size_t size, int attribute)
{
    posix::show_attribute(attribute);
    posix::append(text, size);
}

// The terminal scrolls by itself, the new row in the background shown.
void next_row(bool, bool, int, int, int)
{
    posix::append(target.terminal ? "\r\n" : "\n");
}

void move_in_row(int, int column)
{
    if (column == 0)
        posix::append("\r");
    else if (target.escapes)
        posix::append("\x1b[" + std::to_string(column) + "C");
    else
        for (int i = 0; i < column; ++i)
            posix::append(" ");
}

const char* end_call(int, int)
{
    if (target.terminal)
        posix::write_held();
    return target.failure;
}

const char* hand_on(bool plain)
{
    if (!target.ready)
        return nullptr;
    if (plain && target.escapes && target.shown != posix::start_attribute) {
        posix::append("\x1b[0m");
        target.shown = posix::start_attribute;
    }
    posix::write_held();
    return target.failure;
}

// hand_on(true) has put the colours back.
void restore_screen() {}

const char* console_target()
{
    return target.terminal ? "the terminal" : "standard error";
}

}  // namespace host
}  // namespace platform
