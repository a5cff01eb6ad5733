// The read-ahead as the sweep meets it: told of each directory listed,
// it starts the readers once the sweep waits for the disk, follows the
// sweep through the window, and lets the readers fall quiet and start
// again. Directories are known by their keys (read_ahead_keys.h).
#include "posix/read_ahead.h"

#include <string>
#include <thread>

#include "common/drives.h"
#include "common/listing.h"
#include "posix/read_ahead_keys.h"
#include "posix/read_ahead_state.h"

namespace platform::posix {

ReadAhead::ReadAhead(const ReadAheadLimits& limits) : s_(std::make_unique<State>(limits)) {}

ReadAhead::~ReadAhead()
{
    stop();
}

void ReadAhead::listed(int dirfd, std::string_view text, const Listing& listing)
{
    State& s = *s_;
    std::unique_lock lock(s.m);
    if (s.stopping || dirfd < 0)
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
        lock.unlock();
        for (std::thread& t : s.threads)
            t.join();  // they have ended, or are ending
        lock.lock();
        s.threads.clear();
        if (s.stopping)
            return;
        s.quiet = false;
        s.calm = 0;
    }
    std::string key = key_of_text(text);
    char drive = text.empty() ? 0 : text[0];
    if (drive != s.drive) {  // another drive: nothing known holds
        s.open.clear();
        s.ahead.clear();
        s.ahead_bytes = 0;
        s.drive = drive;
        if (identify(dirfd, s.mount) != 0)
            s.mount = {};  // nothing opens on it: the sweep reads for itself
    }
    auto known = s.ahead.find(key);
    bool on_offer = known != s.ahead.end() && known->second;
    s.sweep = key;
    s.forget_passed(key);
    bool wake = false;
    if (s.window_full && s.ahead.size() <= s.limits.window - s.limits.window / 4 &&
        s.ahead_bytes <= s.limits.window_bytes - s.limits.window_bytes / 4) {
        s.window_full = false;
        wake = true;
    }
    ++s.listings;
    if (!on_offer) {
        std::size_t before = s.open.size();
        s.offer(dirfd, key, listing);
        wake = wake || s.open.size() != before;
    }
    if (s.threads.empty())
        s.start();
    if (wake && s.waiting > 0)
        s.work.notify_all();
}

void ReadAhead::stop()
{
    s_->stop();
}

void ReadAhead::settle()
{
    State& s = *s_;
    std::unique_lock lock(s.m);
    if (!s.started)
        return;
    s.work.notify_all();  // readers left asleep until more piles up
    s.idle.wait(lock, [&s] {
        std::string key;
        return s.stopping || (s.busy == 0 && (!s.may_take() || (!s.soonest(key) && !s.to_refill())));
    });
}

ReadAhead::Counts ReadAhead::counts() const
{
    State& s = *s_;
    std::lock_guard lock(s.m);
    Counts c;
    c.read = s.read;
    c.most_ahead = s.most_ahead;
    c.most_open = s.most_handles.load();
    c.running = s.threads.size();
    c.quiet = s.quiet;
    return c;
}

namespace {

bool program_read_ahead_on = true;

ReadAhead& program_read_ahead()
{
    // Made at the first listing and destroyed at exit, before anything
    // made earlier: the readers are stopped and their handles closed then.
    static ReadAhead read_ahead;
    return read_ahead;
}

}  // namespace

void read_ahead_listed(int dirfd, const Listing& listing)
{
    if (program_read_ahead_on)
        program_read_ahead().listed(dirfd, current_dir_text(), listing);
}

void turn_read_ahead_off()
{
    if (program_read_ahead_on) {
        program_read_ahead_on = false;
        program_read_ahead().stop();
    }
}

}  // namespace platform::posix
