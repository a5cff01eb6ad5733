// Reading ahead of the sweep. While the sweep's thread works through a
// directory, reader threads open and read the directories it will enter
// next, in the order it will enter them, so that the kernel has them in
// its caches by the time it gets there. They only read: they never
// remove, never write, and hand the sweep nothing; what a search returns
// is read by the sweep itself, exactly as without them.
//
// A reader opens a directory the same way the drive table does: relative
// to an open handle, one name at a time, never through a symbolic link,
// never onto another mount, with O_NOATIME where the kernel grants it.
// What they may hold is bounded whatever the drive's shape: a window of
// directories read ahead and not yet reached, a number of open handles
// (within what the open-files limit leaves once the sweep has what it
// may need), a number of names kept per directory, and a small stack
// each. When their reads stop blocking (the drive is in memory) they fall
// quiet: they end, and the sweep looks now and then whether its own reads
// wait again, to start them anew. They start so in the first place: not
// before the sweep has waited for the disk. Neither the sweep nor the
// program's end ever waits for a reader's read.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace platform {
struct Listing;
namespace host {
class NamesBelowRoot;
}
}  // namespace platform

namespace platform::posix {

struct Identity;

struct ReadAheadLimits {
    // Reads in flight at once: what keeps a solid-state or virtual disk's
    // queue busy. Not the number of CPUs: readers wait on the disk, and
    // where their reads do not wait they end.
    unsigned readers = 8;
    std::size_t window = 512;           // directories read ahead of the sweep
    std::size_t window_bytes = 256 * 1024;  // ... and the bytes of their names
    std::size_t handles = 32;           // directories held open between reads
    std::size_t names_per_dir = 2048;   // subdirectory names kept per directory
    unsigned quiet_after = 64;          // reads in a row that did not block
    unsigned sample_every = 64;         // listings between looks at the sweep's own waits when quiet
    bool start_at_once = false;         // readers from the first listing, not once the sweep waits
};

class ReadAhead {
public:
    explicit ReadAhead(const ReadAheadLimits& limits = {});
    ~ReadAhead();  // stops, as stop() does
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Tells that the sweep has just read `listing` (sorted or not) from
    // the directory open as `dirfd`, which lies at `below` under the
    // drive's root, whose identity is `root`. Called from the sweep's
    // thread only.
    void listed(const Identity& root, int dirfd, const host::NamesBelowRoot& below, const Listing& listing);

    // Ends every reader and closes every handle they hold, waiting for a
    // read in progress. Later calls of listed() do nothing.
    void stop();

    // Tells every reader to end, and waits for none: a reader in a read
    // that does not return lets go of what it holds when it does, or when
    // the process ends. Later calls of listed() do nothing.
    void let_go();

    // Waits until the readers have nothing left to do for now: every
    // directory they know of is read, or the window is full. For tests.
    void settle();

    struct Counts {
        std::size_t read = 0;          // directories read ahead
        std::size_t most_ahead = 0;    // most directories in the window at once
        std::size_t most_open = 0;     // most handles open at once, readers' own included
        std::size_t running = 0;       // reader threads started and not yet ended
        std::size_t readers = 0;       // readers the descriptors allow
        std::size_t handles = 0;       // directories they may hold open between reads
        bool quiet = false;            // fallen quiet: the last reads did not block, the readers ended
    };
    Counts counts() const;

private:
    struct State;
    std::shared_ptr<State> s_;
};

// How many descriptors the readers may hold in all when the process may
// open `limit` (RLIMIT_NOFILE) and holds `in_use` already: what is left
// once the sweep has what it may need, and at most a fixed number and a
// share of the limit.
std::size_t reader_descriptors(std::size_t limit, std::size_t in_use);

// Turns the program's read-ahead off (before its first listing), or
// stops it. Tests that swap the system-call table under the services use
// this.
void turn_read_ahead_off();

// Has the program's read-ahead start its readers at its first listing,
// as on a drive that is not in memory, instead of once the sweep waits.
// For tests, before the first listing.
void start_read_ahead_at_once();

}  // namespace platform::posix
