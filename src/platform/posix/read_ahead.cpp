// The read-ahead (read_ahead.h) as the sweep meets it: told of each
// directory listed, it starts the readers once the sweep waits for the
// disk, moves the window along with the sweep, and lets the readers fall
// quiet and start again. Also the program's own read-ahead, which the
// drive table tells of every listing (host::listed).
#include "posix/read_ahead.h"

#include <new>
#include <string>

#include "common/listing.h"
#include "host.h"
#include "posix/read_ahead_keys.h"
#include "posix/read_ahead_state.h"
#include "posix/syscalls.h"

namespace platform::posix {

ReadAhead::ReadAhead(const ReadAheadLimits& limits) : s_(std::make_shared<State>(limits)) {}

ReadAhead::~ReadAhead()
{
    stop();
}

void ReadAhead::listed(const Identity& root, int dirfd, const host::NamesBelowRoot& below, const Listing& listing)
{
    State& s = *s_;
    std::unique_lock lock(s.m);
    if (s.stopping || dirfd < 0 || s.readers == 0)
        return;
    if (s.quiet) {
        // Now and then, whether the sweep itself has waited since the last
        // look: then the drive is not in memory, and readers start from
        // here. The first looks come soon, for a drive cold from the start.
        ++s.listings;
        bool look = s.listings < s.limits.sample_every
                        ? (s.listings & (s.listings - 1)) == 0  // 1, 2, 4, 8, ...
                        : s.limits.sample_every > 0 && s.listings % s.limits.sample_every == 0;
        if (!look)
            return;
        // Cold, nearly every directory the sweep reads makes it wait; a
        // wait now and then (for the journal, when removing) does not
        // count.
        long waits = waits_so_far();
        unsigned since = s.listings - s.looked_at;
        bool waited = waits < 0 || (s.sweep_waits >= 0 && waits > s.sweep_waits &&
                                    static_cast<unsigned long>(waits - s.sweep_waits) * 4 >= since);
        s.sweep_waits = waits;
        s.looked_at = s.listings;
        if (!waited)
            return;
        s.quiet = false;
        s.calm = 0;
    }
    if (!same_file(root, s.root)) {  // another drive: nothing known holds
        s.window.clear();
        s.root = root;
    }
    std::string key = key_of(below);
    bool on_offer = s.window.on_offer(key);
    bool wake = s.window.reached(key);
    ++s.listings;
    if (!on_offer)
        wake = s.window.offer(key, listing, [&s, dirfd] { return hold(s.counted, sys.dup(dirfd)); }) || wake;
    s.start(s_);
    bool others_wait = wake && s.waiting > 0;
    lock.unlock();
    if (others_wait)
        s.work.notify_all();  // once the lock is free for them to take it
}

void ReadAhead::settle()
{
    State& s = *s_;
    std::unique_lock lock(s.m);
    if (!s.started)
        return;
    s.work.notify_all();  // readers left asleep until more piles up
    s.idle.wait(lock, [&s] { return s.stopping || s.running == 0 || (s.busy == 0 && (s.quiet || s.window.idle())); });
}

ReadAhead::Counts ReadAhead::counts() const
{
    State& s = *s_;
    std::lock_guard lock(s.m);
    Counts c;
    c.read = s.window.read();
    c.most_ahead = s.window.most_ahead();
    c.most_open = s.counted.most.load();
    c.running = s.running;
    c.readers = s.readers;
    c.handles = s.handles;
    c.quiet = s.quiet;
    return c;
}

namespace {

bool program_read_ahead_on = true;
bool program_at_once = false;

ReadAhead& program_read_ahead()
{
    // Made at the first listing. At the program's exit it lets its readers
    // go without waiting for them: the process's end takes them, and the
    // kernel closes what they hold (read-only handles, nothing half done).
    struct Program {
        ReadAhead read_ahead;
        explicit Program(const ReadAheadLimits& l) : read_ahead(l) {}
        ~Program() { read_ahead.let_go(); }
    };
    static Program program([] {
        ReadAheadLimits l;
        l.start_at_once = program_at_once;
        return l;
    }());
    return program.read_ahead;
}

}  // namespace

void turn_read_ahead_off()
{
    if (program_read_ahead_on) {
        program_read_ahead_on = false;
        program_read_ahead().stop();
    }
}

void start_read_ahead_at_once()
{
    program_at_once = true;
}

}  // namespace platform::posix

namespace platform::host {

void listed(int, const Directory& root, const Directory& dir, const NamesBelowRoot& below, const Listing& listing)
{
    if (!posix::program_read_ahead_on)
        return;
    try {
        posix::program_read_ahead().listed(root.id, dir.fd.get(), below, listing);
    } catch (const std::bad_alloc&) {
        // Memory short: the sweep goes on as it would without readers.
    }
}

}  // namespace platform::host
