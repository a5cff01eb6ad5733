// Runs a piece of the platform in a child process, as the program would
// be, and hands back what reached its screen: on a pseudo-terminal that
// is the child's controlling terminal, or, with no terminal at all, on
// standard error in a file.
#pragma once

#include <cstdio>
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

#include "platform/output.h"
#include "posix/terminal.h"

namespace platform {

struct PtyRun {
    std::string bytes;
    int status;  // exit status, or 100 + signal
};

inline int status_of(pid_t pid)
{
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// The body runs with a raw terminal of `width` x `height` as its
// controlling terminal and all three streams; it ends with exit(0).
inline PtyRun run_on_pty(int width, const std::function<void()>& body, int height = 25)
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
        ws.ws_row = static_cast<unsigned short>(height);
        ::ioctl(slave, TIOCSWINSZ, &ws);
        ::dup2(slave, 0);
        ::dup2(slave, 1);
        ::dup2(slave, 2);
        ::setenv("TERM", "xterm", 1);
        ::unsetenv("NO_COLOR");
        posix::forget_screen();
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
    run.status = status_of(pid);
    ::close(master);
    return run;
}

struct FileRun {
    std::string err;  // what reached standard error
    int status;
};

// The body runs in a session of its own, with no terminal: standard
// error is a file and standard output /dev/null. It ends with exit(0).
inline FileRun run_without_terminal(const std::function<void()>& body)
{
    std::FILE* file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    int fd = ::fileno(file);
    pid_t pid = fork();
    if (pid == 0) {
        ::setsid();
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(fd, 2);
        posix::forget_screen();
        body();
        platform::exit(0);
    }
    FileRun run;
    run.status = status_of(pid);
    ::lseek(fd, 0, SEEK_SET);
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        run.err.append(buf, static_cast<std::size_t>(n));
    std::fclose(file);
    return run;
}

}  // namespace platform
