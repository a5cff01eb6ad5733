// What the read-ahead's readers and the sweep share: the lock and what it
// guards (the window, when readers run and when they fall quiet), and
// the parts of the work each file does on it: read_ahead.cpp the sweep's
// side, read_ahead_readers.cpp the reader threads, read_ahead_io.cpp a
// reader's reading of one job.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <pthread.h>
#include <vector>

#include "posix/identity.h"
#include "posix/read_ahead.h"
#include "posix/read_ahead_window.h"

namespace platform::posix {

// How many times the calling thread has waited (on the disk, mostly) so
// far; -1 where the host does not count.
long waits_so_far();

// Reads what `job` asks for, keeping at most `names_per_dir` names;
// gives up when `stopping` is set. Runs on a reader's thread, without
// the lock.
Found read_job(const Job& job, std::size_t names_per_dir, const std::atomic<bool>& stopping, HandleCount& handles);

struct ReadAhead::State {
    // How many readers may run and how many directories the window may
    // hold open, within the descriptors the readers may take.
    struct Shares {
        unsigned readers;
        std::size_t handles;
    };
    static Shares shares_of(const ReadAheadLimits& l);

    explicit State(const ReadAheadLimits& l) : State(l, shares_of(l)) {}
    State(const ReadAheadLimits& l, Shares shares);

    const ReadAheadLimits limits;
    const unsigned readers;
    const std::size_t handles;

    std::mutex m;
    std::condition_variable work;  // readers wait here for a job
    std::condition_variable idle;  // settle() and stop() wait here
    std::atomic<bool> stopping{false};
    HandleCount counted;

    // Guarded by m:
    Window window;
    Identity root;          // the drive's root, whose mount the readers stay on
    bool started = false;
    bool let_go = false;    // the program is ending: nothing waits for a reader
    struct Reader {
        pthread_t thread;
        bool ended = false;  // out of its loop: joining it waits for no read
    };
    std::vector<Reader> threads;  // started and not yet joined
    unsigned running = 0;   // reader threads started and not yet ended
    unsigned busy = 0;      // readers with a job in hand
    unsigned waiting = 0;   // readers waiting for one
    unsigned calm = 0;      // reads in a row that did not wait
    bool quiet = true;      // no readers: the drive is in memory, as far as is known
    long sweep_waits = -1;  // the sweep thread's waits at the last look, while quiet
    unsigned looked_at = 0; // listings at that look
    unsigned listings = 0;

    // Starts readers up to `readers`, those still ending included, once
    // not quiet; each holds `self` to the end.
    void start(const std::shared_ptr<State>& self);
    // A reader's life, from its first job to its end.
    void run();
    static void* reader_main(void* self);
    // Takes back what a reader found; returns how many names came on offer.
    std::size_t finish(const Job& job, Found& found);
};

}  // namespace platform::posix
