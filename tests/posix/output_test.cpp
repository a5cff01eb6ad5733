// Standard output is process-wide, so each case runs in a child process
// whose standard output is a file or a terminal of the test's own.
#include "platform/output.h"

#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "posix/errors.h"
#include "posix/terminal.h"
#include "temp_tree.h"

namespace platform {
namespace {

// Runs `body` in a child with standard output on `fd`; returns its exit
// status. The body ends the child with platform::exit or a status.
int run_child(int fd, const std::function<int()>& body)
{
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fd, 1);
        platform::forget_trouble();
        platform::posix::forget_screen();
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

off_t size_of_stdout()
{
    struct stat st;
    return ::fstat(1, &st) == 0 ? st.st_size : -1;
}

std::string read_file(const std::string& path)
{
    std::string data;
    int fd = ::open(path.c_str(), O_RDONLY);
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        data.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    return data;
}

std::string crlf(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "\r\n";
    return s;
}

TEST(Output, AFileGetsCrLfThroughA512ByteBuffer)
{
    testing_support::TempTree tree;
    int fd = ::open(tree.at("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int status = run_child(fd, [] {
        for (int i = 0; i < 10; ++i)
            platform::printf("\n");
        if (size_of_stdout() != 0)
            return 1;  // held in the buffer
        for (int i = 0; i < 246; ++i)
            platform::printf("\n");
        if (size_of_stdout() != 512)
            return 2;  // written when full
        platform::printf("\n");
        if (size_of_stdout() != 512)
            return 3;
        platform::exit(0);  // writes out the rest
    });
    ::close(fd);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read_file(tree.at("out")), crlf(257));
}

// A break ends the program at the end of the next line, with what the
// buffer holds written out, and by the signal itself.
TEST(Output, ABreakEndsTheProgramAfterTheNextLineWithTheBufferWrittenOut)
{
    testing_support::TempTree tree;
    int fd = ::open(tree.at("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int status = run_child(fd, [] {
        platform::printf("\n\n");
        ::raise(SIGTERM);
        platform::printf("\n");
        return 0;
    });
    ::close(fd);
    EXPECT_EQ(status, 100 + SIGTERM);
    EXPECT_EQ(read_file(tree.at("out")), crlf(3));
}

TEST(Output, ATerminalGetsEachLineBreakAtOnce)
{
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    struct termios raw;
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);  // so the terminal adds no CR of its own
    ::tcsetattr(slave, TCSANOW, &raw);
    int go[2];
    ASSERT_EQ(::pipe(go), 0);

    pid_t pid = fork();
    if (pid == 0) {
        dup2(slave, 1);
        platform::posix::forget_screen();
        platform::printf("a\nb");
        char c;
        (void)!::read(go[0], &c, 1);  // wait until the parent has read it
        _exit(0);
    }
    std::string got;
    while (got.size() < 4) {
        struct pollfd p = {master, POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0)
            break;
        char buf[64];
        ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0)
            break;
        got.append(buf, static_cast<std::size_t>(n));
    }
    (void)!::write(go[1], "x", 1);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(got, "a\r\nb");
    ::close(go[0]);
    ::close(go[1]);
    ::close(slave);
    ::close(master);
}

}  // namespace
}  // namespace platform
