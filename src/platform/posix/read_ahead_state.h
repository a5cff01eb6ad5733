// What the read-ahead's readers and the sweep share, and the parts of
// the work each file does on it: read_ahead_io.cpp the readers' own
// reading, read_ahead_window.cpp the window and the handing out of jobs,
// read_ahead_readers.cpp the reader threads, read_ahead.cpp the sweep's
// side.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

#include "common/listing.h"
#include "posix/identity.h"
#include "posix/read_ahead.h"
#include "posix/unique_fd.h"

namespace platform::posix {

// How many times the calling thread has waited (on the disk, mostly) so
// far; -1 where the host does not count.
long waits_so_far();

struct ReadAhead::State {
    // A handle the readers hold, counted so that their number is known.
    class Handle {
    public:
        Handle(State& s, int fd) : s_(s), fd_(fd)
        {
            std::size_t now = ++s_.live_handles;
            std::size_t most = s_.most_handles.load();
            while (now > most && !s_.most_handles.compare_exchange_weak(most, now)) {
            }
        }
        ~Handle()
        {
            fd_.reset();
            --s_.live_handles;
        }
        Handle(const Handle&) = delete;
        Handle& operator=(const Handle&) = delete;
        int get() const { return fd_.get(); }

    private:
        State& s_;
        UniqueFd fd_;
    };
    using Shared = std::shared_ptr<Handle>;

    struct OpenDir {
        std::uint64_t serial = 0;
        std::string key;
        Shared fd;
        std::vector<std::string> names;  // subdirectories, sorted; from `next` on still to read
        std::size_t next = 0;
        bool more = false;       // it has subdirectories past the last name kept
        bool refilling = false;  // a reader is reading the next names
    };

    struct Job {
        Shared parent;
        std::string name;  // the subdirectory to read, or empty for a refill
        std::string key;
        std::uint64_t refill = 0;  // serial of the directory whose next names to read
        std::string after;         // a refill keeps the names after this one
        Identity mount;            // a directory on the drive's mount, to stay on
    };

    struct Result {
        bool read = false;  // opened and read to its end
        bool waited = false;
        Shared fd;
        std::vector<std::string> names;
        bool more = false;
    };

    explicit State(const ReadAheadLimits& l) : limits(l), quiet(!l.start_at_once)
    {
        // The sweep needs handles of its own; the readers take at most a
        // small share of what the process may open.
        struct rlimit rl;
        std::size_t cap = limits.handles;
        if (::getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY)
            cap = std::min<std::size_t>(cap, rl.rlim_cur / 32);
        handles_max = std::max<std::size_t>(cap, 1);
    }

    ReadAheadLimits limits;
    std::size_t handles_max;

    std::mutex m;
    std::condition_variable work;  // readers wait here for a job
    std::condition_variable idle;  // settle() waits here
    std::vector<std::thread> threads;
    std::atomic<bool> stopping{false};
    std::atomic<std::size_t> live_handles{0};
    std::atomic<std::size_t> most_handles{0};

    // Guarded by m:
    bool started = false;
    std::vector<std::unique_ptr<OpenDir>> open;
    std::map<std::string, bool> ahead;  // key -> its subdirectories are on offer
    std::size_t ahead_bytes = 0;
    std::string sweep;
    char drive = 0;
    Identity mount;  // of the drive's directories (the first one listed)
    unsigned busy = 0;      // readers with a job in hand
    unsigned waiting = 0;   // readers waiting for one
    bool window_full = false;
    unsigned calm = 0;      // reads in a row that did not wait
    bool quiet = true;      // no readers: the drive is in memory, as far as is known
    long sweep_waits = -1;  // the sweep thread's waits at the last look, while quiet
    unsigned looked_at = 0; // listings at that look
    unsigned listings = 0;
    std::size_t read = 0;
    std::size_t most_ahead = 0;
    std::uint64_t serials = 0;

    Shared hold(int fd) { return fd < 0 ? nullptr : std::make_shared<Handle>(*this, fd); }

    void start();
    void stop();
    void run();
    bool may_take();
    OpenDir* soonest(std::string& key);
    OpenDir* to_refill();
    bool take(Job& job);
    Result perform(const Job& job);
    std::size_t hand_back(Job& job, Result& r);
    bool add_open(const std::string& key, Shared fd, std::vector<std::string> names, bool more);
    void offer(int dirfd, const std::string& key, const Listing& listing);
    void forget_passed(const std::string& key);
    bool read_subdirs(int fd, const std::string& key, const std::string& after, Result& r);
};

}  // namespace platform::posix
