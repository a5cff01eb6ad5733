// The console on a real pseudo-terminal: each case runs in a child whose
// controlling terminal it is, and the parent reads what reached it.
#include "platform/console.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "platform/diag.h"
#include "platform/output.h"
#include "posix/terminal.h"

namespace platform {
namespace {

struct PtyRun {
    std::string bytes;
    int status;  // exit status, or 100 + signal
};

PtyRun run_on_pty(int width, const std::function<void()>& body)
{
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    ::grantpt(master);
    ::unlockpt(master);
    std::string slave_name = ::ptsname(master);
    pid_t pid = fork();
    if (pid == 0) {
        ::setsid();
        int slave = ::open(slave_name.c_str(), O_RDWR);  // becomes the controlling terminal
        struct termios raw;
        ::tcgetattr(slave, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(slave, TCSANOW, &raw);
        struct winsize ws = {};
        ws.ws_col = static_cast<unsigned short>(width);
        ws.ws_row = 25;
        ::ioctl(slave, TIOCSWINSZ, &ws);
        ::dup2(slave, 0);
        ::dup2(slave, 1);
        ::dup2(slave, 2);
        ::setenv("TERM", "xterm", 1);
        ::unsetenv("NO_COLOR");
        posix::reset_console();
        body();
        platform::exit(0);
    }
    PtyRun run;
    for (;;) {
        struct pollfd p = {master, POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0)
            break;
        char buf[4096];
        ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0)
            break;  // the child has gone and closed the terminal
        run.bytes.append(buf, static_cast<std::size_t>(n));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
    ::close(master);
    return run;
}

bool ends_with(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

class BreakTest : public testing::TestWithParam<int> {};

TEST_P(BreakTest, LeavesTheTerminalInItsOwnColours)
{
    int sig = GetParam();
    PtyRun run = run_on_pty(80, [sig] {
        textcolor(13);
        cprintf("magenta");
        ::raise(sig);
    });
    EXPECT_EQ(run.status, 100 + sig);
    EXPECT_EQ(run.bytes, "\x1b[0;95mmagenta\x1b[0m");
}

INSTANTIATE_TEST_SUITE_P(Signals, BreakTest, testing::Values(SIGINT, SIGTERM, SIGHUP));

TEST(Console, ABreakInTheStartColoursWritesNothingMore)
{
    PtyRun run = run_on_pty(80, [] {
        cprintf("plain");
        ::raise(SIGINT);
    });
    EXPECT_EQ(run.bytes, "plain");
}

TEST(Console, ExitPutsTheColoursBack)
{
    PtyRun run = run_on_pty(80, [] {
        textcolor(14);
        cprintf("y");
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.bytes, "\x1b[0;93my\x1b[0m");
}

TEST(Console, FollowsAResizeDuringTheRun)
{
    PtyRun run = run_on_pty(80, [] {
        cprintf("0123456789ab");
        struct winsize ws = {};
        ws.ws_col = 10;
        ws.ws_row = 25;
        ::ioctl(0, TIOCSWINSZ, &ws);  // the kernel signals the change
        cprintf("\r0123456789ab");
    });
    EXPECT_EQ(run.bytes, "0123456789ab\r0123456789\r\nab");
}

TEST(Console, ALineBreakOnStandardOutputMovesTheConsolesCursor)
{
    PtyRun run = run_on_pty(80, [] {
        cprintf("abc");
        platform::printf("\n");
        cprintf("\nx");  // at the first column: nothing to keep
    });
    EXPECT_EQ(run.bytes, "abc\r\n\r\nx");
}

TEST(Console, ADiagnosticStartsOnARowOfItsOwnAndKeepsTheLayout)
{
    PtyRun run = run_on_pty(20, [] {
        cprintf("abc");
        warnx("%s", "a long diagnostic of thirty");  // 33 columns: two rows
        text_info info;
        gettextinfo(&info);
        cprintf("row %d col %d", info.cury, info.curx);
    });
    EXPECT_EQ(run.bytes, "abc\r\nzunt: a long diagnostic of thirty\r\nrow 4 col 1");
}

TEST(Console, ADiagnosticIsInTheTerminalsOwnColours)
{
    PtyRun run = run_on_pty(80, [] {
        textcolor(14);
        cprintf("yellow");
        textattr(0x07);  // not shown until the next console text
        warnx("plain");
        textcolor(14);
        cprintf("y");
    });
    EXPECT_EQ(run.bytes, "\x1b[0;93myellow\r\n\x1b[0mzunt: plain\r\n\x1b[0;93my\x1b[0m");
}

TEST(Console, TextInfoTellsTheTerminalsSize)
{
    PtyRun run = run_on_pty(132, [] {
        text_info info;
        gettextinfo(&info);
        cprintf("%d %d %d %d %d", info.screenwidth, info.screenheight, info.winright,
                info.normattr, info.curx);
    });
    EXPECT_EQ(run.bytes, "132 25 132 7 1");
}

TEST(Console, NamesNeverReachTheTerminalAsControls)
{
    PtyRun run = run_on_pty(80, [] {
        cprintf("%s", "\x1b]0;title\x07\x1b[2J\xc2\x9b" "31m\r\n");
    });
    EXPECT_EQ(run.bytes.find('\x1b'), std::string::npos);
    EXPECT_EQ(run.bytes.find('\x07'), std::string::npos);
    EXPECT_EQ(run.bytes.find('\r'), std::string::npos);
    EXPECT_TRUE(ends_with(run.bytes, "31m\u240d\u240a"));
}

}  // namespace
}  // namespace platform
