// Standard output and standard error on a POSIX host: descriptors 1 and
// 2, written in full; and the end of the process.
#include "posix/streams.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "host.h"
#include "posix/breaks.h"
#include "posix/errors.h"
#include "posix/syscalls.h"

namespace platform {
namespace posix {

int write_all(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        ssize_t n = sys.write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR && break_received() == 0)
                continue;
            return errno;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

}  // namespace posix

namespace host {

// A character device (a terminal, /dev/null) is written at once.
bool stdout_buffered()
{
    start();
    struct stat st;
    return !(posix::sys.fstat(1, &st) == 0 && S_ISCHR(st.st_mode));
}

const char* write_stdout(const char* data, std::size_t size)
{
    // Interrupted only by a break, which ends the program next.
    int err = posix::write_all(1, data, size);
    return err == 0 || err == EINTR ? nullptr : posix::describe_errno(err);
}

// A terminal gets CR LF, whatever its own line discipline adds.
const char* diagnostic_line_end()
{
    return posix::sys.isatty(2) ? "\r\n" : "\n";
}

const char* write_stderr(const char* data, std::size_t size)
{
    int err = posix::write_all(2, data, size);
    return err == 0 ? nullptr : posix::describe_errno(err);
}

bool break_received()
{
    return posix::break_received() != 0;
}

void end_process(int status)
{
    if (int sig = posix::break_received())
        posix::raise_again(sig);
    std::exit(status);
}

}  // namespace host
}  // namespace platform
