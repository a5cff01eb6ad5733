// The window of directories read ahead of the sweep, as plain data: the
// directories on offer with the names of their subdirectories still to
// read, the jobs handed to readers and what they hand back, and the keys
// read and not yet reached. Nothing here waits, starts a thread or reads
// a directory; the caller holds whatever lock guards it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "posix/identity.h"
#include "posix/read_ahead.h"
#include "posix/unique_fd.h"

namespace platform {
struct Listing;
}

namespace platform::posix {

// How many handles the readers hold, and the most at once. Safe to use
// from any thread without a lock.
struct HandleCount {
    std::atomic<std::size_t> live{0};
    std::atomic<std::size_t> most{0};
};

// A handle the readers hold, counted.
class Handle {
public:
    Handle(HandleCount& count, int fd);
    ~Handle();
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    int get() const { return fd_.get(); }

private:
    HandleCount& count_;
    UniqueFd fd_;
};
using SharedHandle = std::shared_ptr<Handle>;

// A handle on `fd` counted in `count`; none for a negative `fd`.
SharedHandle hold(HandleCount& count, int fd);

// A directory for a reader to read: the subdirectory `name` of the one
// open as `parent`, or (a refill) the next names of the one open as
// `parent` itself.
struct Job {
    SharedHandle parent;
    std::string name;  // empty for a refill
    std::string key;
    std::uint64_t refill = 0;  // serial of the directory whose next names to read
    std::string after;         // a refill keeps the names after this one
    Identity mount;            // a directory on the drive's mount, to stay on
};

// What a reader found.
struct Found {
    bool read = false;  // opened and read to its end
    bool waited = false;
    SharedHandle fd;                 // kept open when it has subdirectories
    std::vector<std::string> names;  // its smallest subdirectory names, sorted
    bool more = false;               // and it has more past them
};

class Window {
public:
    // `handles`: how many directories may be held open between reads.
    Window(const ReadAheadLimits& limits, std::size_t handles);

    // The sweep has listed the directory keyed `key`: everything before
    // it is passed. Returns whether readers held back by a full window
    // may go on.
    bool reached(const std::string& key);

    // Whether a reader keeps the subdirectories of `key` on offer.
    bool on_offer(const std::string& key) const;

    // Puts the subdirectories of the directory keyed `key`, as `listing`
    // tells them, on offer, through the handle `open()` gives (asked only
    // when there is one to offer). Returns whether any came on offer.
    template <typename Open>
    bool offer(const std::string& key, const Listing& listing, Open&& open)
    {
        std::vector<std::string> names;
        bool more = false;
        if (!subdirs_to_offer(key, listing, names, more))
            return false;
        SharedHandle fd = open();
        return fd && add_open(key, std::move(fd), std::move(names), more);
    }

    // Hands out the job the sweep needs soonest; false when there is none
    // or the window is full.
    bool take(Job& job);

    // Takes back what a reader found for `job`; returns how many names
    // came on offer with it.
    std::size_t hand_back(const Job& job, Found& found);

    // Whether nothing is to be handed out for now.
    bool idle();

    // Forgets everything: nothing is on offer and nothing held open.
    void clear();

    std::size_t read() const { return read_; }
    std::size_t most_ahead() const { return most_ahead_; }

private:
    struct OpenDir {
        std::uint64_t serial = 0;
        std::string key;
        SharedHandle fd;
        std::vector<std::string> names;  // subdirectories, sorted; from `next` on still to read
        std::size_t next = 0;
        std::string next_key;    // the key of names[next], once taken; empty before
        bool more = false;       // it has subdirectories past the last name kept
        bool refilling = false;  // a reader is reading the next names
    };

    bool room() const;
    OpenDir* soonest();
    OpenDir* to_refill() const;
    bool subdirs_to_offer(const std::string& key, const Listing& listing, std::vector<std::string>& names,
                          bool& more) const;
    bool add_open(const std::string& key, SharedHandle fd, std::vector<std::string> names, bool more);

    ReadAheadLimits limits_;
    std::size_t handles_;
    std::vector<std::unique_ptr<OpenDir>> open_;
    std::map<std::string, bool> ahead_;  // key -> its subdirectories are on offer
    std::size_t ahead_bytes_ = 0;
    std::string sweep_;  // the key the sweep listed last
    bool full_ = false;  // a reader found no room
    std::size_t read_ = 0;
    std::size_t most_ahead_ = 0;
    std::uint64_t serials_ = 0;
};

}  // namespace platform::posix
