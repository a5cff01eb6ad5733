// Linked into a test build of the program whose read-ahead starts its
// readers at the first listing, as on a drive that is not in memory
// (a drive in memory starts none), so that tests see the readers at work
// without making a drive cold.
//
// With ZUNT_TEST_HOLD_READS=HELD,HOLD,SWEEP (descriptors it inherits;
// SWEEP may be -1), every directory read on a reader's thread writes "r"
// to HELD and then waits for HOLD to be readable, which the test lets it
// be only once the process has ended: a read that does not return. The
// sweep's own reads are not held, except that its first read once the
// readers are started waits until a reader is held (for 60 s at most)
// and then, where SWEEP is given, writes "s" to HELD and waits for SWEEP
// to be readable or for a signal to arrive, so that the test can send
// one while the sweep is sure to be under way.
#include <cerrno>
#include <csignal>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "posix/read_ahead.h"
#include "posix/syscalls.h"

namespace platform::posix {
namespace {

int held_fd = -1;
int hold_fd = -1;
int sweep_fd = -1;

std::mutex m;
std::condition_variable reader_held;
bool a_reader_held = false;
bool sweep_held = false;

// Whether the process runs threads besides the sweep's.
bool readers_started()
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr)
        return false;
    char line[256];
    int threads = 1;
    while (std::fgets(line, sizeof line, status) != nullptr)
        if (std::sscanf(line, "Threads: %d", &threads) == 1)
            break;
    std::fclose(status);
    return threads > 1;
}

void tell(char c)
{
    (void)!::write(held_fd, &c, 1);
}

long held_getdents64(int fd, void* buf, size_t count)
{
    char c;
    if (::syscall(SYS_gettid) != ::getpid()) {
        {
            std::lock_guard lock(m);
            a_reader_held = true;
        }
        reader_held.notify_all();
        tell('r');
        while (::read(hold_fd, &c, 1) < 0 && errno == EINTR) {
        }
    } else if (!sweep_held && readers_started()) {
        sweep_held = true;
        std::unique_lock lock(m);
        reader_held.wait_for(lock, std::chrono::seconds(60), [] { return a_reader_held; });
        lock.unlock();
        if (sweep_fd >= 0) {
            // The breaks are held from before "s" is told until the wait
            // begins, so that one sent after it always ends the wait.
            sigset_t breaks, old;
            sigemptyset(&breaks);
            for (int sig : {SIGINT, SIGTERM, SIGHUP})
                sigaddset(&breaks, sig);
            pthread_sigmask(SIG_BLOCK, &breaks, &old);
            tell('s');
            pollfd p = {sweep_fd, POLLIN, 0};
            ::ppoll(&p, 1, nullptr, &old);
            pthread_sigmask(SIG_SETMASK, &old, nullptr);
        }
    }
    return real_syscalls.getdents64(fd, buf, count);
}

const bool at_once = [] {
    start_read_ahead_at_once();
    const char* hold = std::getenv("ZUNT_TEST_HOLD_READS");
    if (hold != nullptr && std::sscanf(hold, "%d,%d,%d", &held_fd, &hold_fd, &sweep_fd) == 3)
        sys.getdents64 = held_getdents64;
    return true;
}();

}  // namespace
}  // namespace platform::posix
