// The reader threads: each takes a job, reads it without the lock and
// hands back what it found, until the read-ahead stops or falls quiet.
#include <csignal>
#include <pthread.h>
#include <system_error>

#include "posix/read_ahead_state.h"

namespace platform::posix {
namespace {

// What the readers are called in the host's list of threads.
constexpr const char* reader_thread_name = "zunt-readahead";

}  // namespace

void ReadAhead::State::run()
{
    std::unique_lock lock(m);
    for (;;) {
        Job job;
        while (!stopping && !quiet && !take(job)) {
            if (busy == 0)
                idle.notify_all();
            ++waiting;
            work.wait(lock);
            --waiting;
        }
        if (stopping || quiet)
            break;
        ++busy;
        lock.unlock();
        Result r = perform(job);
        lock.lock();
        --busy;
        std::size_t offered = hand_back(job, r);
        // Released with the lock held, so that stop() finds no handle
        // left once every reader is gone.
        r.fd.reset();
        job.parent.reset();
        // Wake as many as there is work for (this reader takes one).
        if (offered > 1 && waiting > 0) {
            if (offered == 2)
                work.notify_one();
            else
                work.notify_all();
        }
    }
    idle.notify_all();
}

void ReadAhead::State::start()
{
    started = true;
    // The readers block every signal: the program's own handling is the
    // sweep thread's alone. They inherit this mask from the start.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    try {
        for (unsigned i = 0; i < limits.readers; ++i) {
            threads.emplace_back([this] { run(); });
#ifdef __linux__
            pthread_setname_np(threads.back().native_handle(), reader_thread_name);
#endif
        }
    } catch (const std::system_error&) {
        // Fewer readers, or none: the sweep reads for itself.
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

void ReadAhead::State::stop()
{
    {
        std::lock_guard lock(m);
        stopping = true;
    }
    work.notify_all();
    for (std::thread& t : threads)
        t.join();
    std::lock_guard lock(m);
    threads.clear();
    open.clear();
    ahead.clear();
    ahead_bytes = 0;
    idle.notify_all();
}

}  // namespace platform::posix
