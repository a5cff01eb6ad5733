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
// directories read ahead and not yet reached, a number of open handles,
// and a number of names kept per directory. When their reads stop
// blocking (the drive is in memory) they fall quiet: they end, and the
// sweep looks now and then whether its own reads wait again, to start
// them anew. They start so in the first place: not before the sweep has
// waited for the disk.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace platform {
struct Listing;
}

namespace platform::posix {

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
    // the directory open as `dirfd`, whose directory text is `text`.
    // Starts the readers on the first call. Called from the sweep's
    // thread only.
    void listed(int dirfd, std::string_view text, const Listing& listing);

    // Ends every reader and closes every handle they hold, waiting for a
    // read in progress. Later calls of listed() do nothing.
    void stop();

    // Waits until the readers have nothing left to do for now: every
    // directory they know of is read, or the window is full. For tests.
    void settle();

    struct Counts {
        std::size_t read = 0;          // directories read ahead
        std::size_t most_ahead = 0;    // most directories in the window at once
        std::size_t most_open = 0;     // most handles open at once, readers' own included
        std::size_t running = 0;       // reader threads started and not yet joined
        bool quiet = false;            // fallen quiet: the last reads did not block, the readers ended
    };
    Counts counts() const;

private:
    struct State;
    std::unique_ptr<State> s_;
};

// The read-ahead of the program's own sweep, told of every directory
// the searches read (see listing.cpp): `listing` was just read from the
// current directory, open as `dirfd`. It is stopped when the program
// exits.
void read_ahead_listed(int dirfd, const Listing& listing);

// Turns that read-ahead off (before its first listing), or stops it.
// Tests that swap the system-call table under the services use this.
void turn_read_ahead_off();

}  // namespace platform::posix
