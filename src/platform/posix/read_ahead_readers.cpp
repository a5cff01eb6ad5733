// The reader threads and what they may take of the process: each takes
// a job, reads it without the lock and hands back what it found, until
// the read-ahead stops or falls quiet. They run on small stacks, share
// the sweep's memory arena, and hold no more descriptors than the
// open-files limit leaves once the sweep has what it may need.
#include <algorithm>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <pthread.h>
#include <sys/resource.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "host.h"
#include "posix/entries.h"
#include "posix/read_ahead_state.h"
#include "posix/syscalls.h"

namespace platform::posix {
namespace {

// What the readers are called in the host's list of threads.
constexpr const char* reader_thread_name = "zunt-readahead";

// A reader's stack: its deepest frame holds one batch of entries (see
// entries.h); the rest is room for the library's frames, and for a
// sanitizer's in a sanitized build.
constexpr std::size_t reader_stack_bytes = 256 * 1024;

// What the sweep may hold open at once: its levels, its root twice (as
// found, and as the top level), a second handle on a directory now and
// then, the standard streams and a terminal.
constexpr std::size_t sweep_descriptors = host::open_levels_max + 16;

// The readers' descriptors at most, whatever the limit: a reader holds
// three at most, the window its open directories.
constexpr std::size_t reader_descriptors_max = 64;

// The descriptors the process holds now; a generous guess where the
// host does not list them.
std::size_t descriptors_in_use()
{
    UniqueFd fds(sys.openat(AT_FDCWD, "/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fds.valid())
        return 32;
    std::size_t n = 0;
    if (read_entries(fds.get(), [](std::size_t) { return true; }, [&n](const char*, unsigned char) { ++n; }) != 0)
        return 32;
    return n > 0 ? n - 1 : 0;  // less the one listing them
}

// One arena for every thread: a reader's own would reserve tens of
// megabytes of address space, which a limit on it (ulimit -v) counts
// against the sweep.
void share_one_arena()
{
#if defined(__GLIBC__) && defined(M_ARENA_MAX)
    mallopt(M_ARENA_MAX, 1);
#endif
}

}  // namespace

std::size_t reader_descriptors(std::size_t limit, std::size_t in_use)
{
    std::size_t taken = in_use + sweep_descriptors;
    if (limit <= taken)
        return 0;
    return std::min({reader_descriptors_max, limit / 4, limit - taken});
}

ReadAhead::State::Shares ReadAhead::State::shares_of(const ReadAheadLimits& l)
{
    struct rlimit rl;
    std::size_t limit = static_cast<std::size_t>(-1);
    if (::getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY)
        limit = static_cast<std::size_t>(rl.rlim_cur);
    std::size_t budget = reader_descriptors(limit, descriptors_in_use());
    // A reader holds three at most (the directory it reads from, the one
    // it reads, and a second handle on one that can only be searched);
    // the window holds its open directories, and one more while the sweep
    // offers one.
    Shares shares;
    shares.handles = std::min(l.handles, budget / 2);
    std::size_t per_readers = budget > shares.handles + 1 ? (budget - shares.handles - 1) / 3 : 0;
    shares.readers = static_cast<unsigned>(std::min<std::size_t>(l.readers, per_readers));
    return shares;
}

ReadAhead::State::State(const ReadAheadLimits& l, Shares shares)
    : limits(l), readers(shares.readers), handles(shares.handles), window(l, shares.handles),
      quiet(!l.start_at_once)
{
}

void* ReadAhead::State::reader_main(void* self)
{
    std::unique_ptr<std::shared_ptr<State>> held(static_cast<std::shared_ptr<State>*>(self));
    (*held)->run();
    return nullptr;
}

void ReadAhead::State::run()
{
    std::unique_lock lock(m);
    std::size_t to_wake = 0;  // names that came on offer with this reader's last read
    try {
        for (;;) {
            Job job;
            while (!stopping && !quiet && !window.take(job)) {
                if (busy == 0)
                    idle.notify_all();
                ++waiting;
                work.wait(lock);
                --waiting;
            }
            if (stopping || quiet)
                break;
            job.mount = root;
            ++busy;
            bool others_wait = waiting > 0;
            lock.unlock();
            // Wake as many as there is work for (this reader took one),
            // once the lock is free for them to take it.
            if (to_wake > 1 && others_wait) {
                if (to_wake == 2)
                    work.notify_one();
                else
                    work.notify_all();
            }
            Found found;
            try {
                found = read_job(job, limits.names_per_dir, stopping, counted);
            } catch (const std::bad_alloc&) {
                found = Found{};  // what a reader cannot read, the sweep reads itself
            }
            lock.lock();
            --busy;
            to_wake = finish(job, found);
            // Released with the lock held, so that stop() finds no handle
            // left once every reader is gone.
            found.fd.reset();
            job.parent.reset();
        }
    } catch (const std::bad_alloc&) {
        // Out of memory under the lock: this reader ends.
    }
    pthread_t self = pthread_self();
    for (Reader& r : threads)
        if (pthread_equal(r.thread, self))
            r.ended = true;
    --running;
    idle.notify_all();
    if (to_wake > 1 && waiting > 0)
        work.notify_all();  // what it found, for the others to read
}

std::size_t ReadAhead::State::finish(const Job& job, Found& found)
{
    if (found.waited) {
        calm = 0;
    } else if (found.read && ++calm >= limits.quiet_after && !quiet) {
        // The drive is in memory: the readers end, so that the sweep's
        // process is single-threaded again, which makes each of its
        // system calls cheaper. The sweep calls them back if it waits.
        quiet = true;
        sweep_waits = -1;
        window.clear();
        work.notify_all();
    }
    return window.hand_back(job, found);
}

void ReadAhead::State::start(const std::shared_ptr<State>& self)
{
    if (quiet || stopping || running >= readers)
        return;
    // Those that ended after falling quiet are gone but for returning.
    std::erase_if(threads, [](const Reader& r) { return r.ended && pthread_join(r.thread, nullptr) == 0; });
    if (!started) {
        started = true;
        share_one_arena();
    }
    // The readers block every signal: the program's own handling is the
    // sweep thread's alone. They inherit this mask from the start.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) == 0) {
        pthread_attr_setstacksize(&attr, reader_stack_bytes);
        try {
            while (running < readers) {
                threads.reserve(threads.size() + 1);
                auto held = std::make_unique<std::shared_ptr<State>>(self);
                pthread_t t;
                if (pthread_create(&t, &attr, &State::reader_main, held.get()) != 0)
                    break;  // fewer readers, or none: the sweep reads for itself
                held.release();
                threads.push_back(Reader{t});
                ++running;
#ifdef __linux__
                // It cannot end before this: it needs the lock, held here.
                pthread_setname_np(t, reader_thread_name);
#endif
            }
        } catch (const std::bad_alloc&) {
        }
        pthread_attr_destroy(&attr);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

void ReadAhead::stop()
{
    State& s = *s_;
    std::unique_lock lock(s.m);
    s.stopping = true;
    if (s.let_go)
        return;
    s.work.notify_all();
    s.idle.wait(lock, [&s] { return s.running == 0; });
    std::vector<State::Reader> ended;
    ended.swap(s.threads);
    lock.unlock();
    for (State::Reader& r : ended)
        pthread_join(r.thread, nullptr);
    lock.lock();
    s.window.clear();
    s.idle.notify_all();
}

void ReadAhead::let_go()
{
    State& s = *s_;
    std::lock_guard lock(s.m);
    s.stopping = true;
    s.let_go = true;
    for (State::Reader& r : s.threads)
        pthread_detach(r.thread);
    s.threads.clear();
    s.work.notify_all();
}

}  // namespace platform::posix
