// The window of directories read ahead of the sweep, and the handing
// out of jobs among the readers. Everything here runs with `m` held.
//
// - the sweep's key is that of the directory it listed last; it has
//   entered every directory with a smaller key already;
// - an open directory holds a handle and the sorted names of the
//   subdirectories still to be read below it; a reader takes the smallest
//   key on offer, so the readers work on what the sweep needs soonest;
// - `ahead` holds the keys read (or being read) and not yet reached, the
//   window; readers wait while it is full, and the sweep empties it as it
//   goes.
// Directories come on offer in two ways: a reader that has read one keeps
// it open with its subdirectories, and the sweep offers each directory it
// lists whose subdirectories no reader has on offer (the root at the
// start, and whatever a bound made the readers drop).
#include <algorithm>
#include <dirent.h>
#include <string_view>

#include "posix/read_ahead_keys.h"
#include "posix/read_ahead_state.h"
#include "posix/syscalls.h"

namespace platform::posix {

bool ReadAhead::State::may_take()
{
    if (ahead.size() >= limits.window || ahead_bytes >= limits.window_bytes) {
        window_full = true;
        return false;
    }
    return !quiet;
}

// The open directory whose next subdirectory the sweep will reach
// soonest, with that subdirectory's key. Passes over names the sweep has
// reached or the readers have read.
ReadAhead::State::OpenDir* ReadAhead::State::soonest(std::string& best_key)
{
    OpenDir* best = nullptr;
    for (auto& d : open) {
        while (d->next < d->names.size()) {
            std::string key = child_key(d->key, d->names[d->next]);
            if (key <= sweep || ahead.count(key) != 0) {
                ++d->next;
                continue;
            }
            if (best == nullptr || key < best_key) {
                best = d.get();
                best_key = std::move(key);
            }
            break;
        }
    }
    return best;
}

// An open directory that has handed out every name kept and has more.
ReadAhead::State::OpenDir* ReadAhead::State::to_refill()
{
    for (auto& d : open)
        if (d->next == d->names.size() && d->more && !d->refilling && !d->names.empty())
            return d.get();
    return nullptr;
}

bool ReadAhead::State::take(Job& job)
{
    if (!may_take())
        return false;
    std::string best_key;
    if (OpenDir* best = soonest(best_key)) {
        job.parent = best->fd;
        job.name = best->names[best->next++];
        job.key = std::move(best_key);
        job.refill = 0;
        ahead_bytes += job.key.size();
        ahead.emplace(job.key, false);
        most_ahead = std::max(most_ahead, ahead.size());
    } else if (OpenDir* d = to_refill()) {
        d->refilling = true;
        job.parent = d->fd;
        job.name.clear();
        job.key = d->key;
        job.refill = d->serial;
        job.after = d->names.back();
    } else {
        return false;
    }
    job.mount = mount;
    // Directories with nothing left to hand out close (once their last
    // reader lets go of the handle).
    std::erase_if(open, [](const auto& d) {
        return d->next == d->names.size() && !d->more && !d->refilling;
    });
    return true;
}

bool ReadAhead::State::add_open(const std::string& key, Shared fd, std::vector<std::string> names,
                                bool more)
{
    if (open.size() >= handles_max) {
        // Keep what the sweep needs soonest: give up the furthest ahead.
        auto last = std::max_element(open.begin(), open.end(),
                                     [](const auto& a, const auto& b) { return a->key < b->key; });
        if ((*last)->key < key || (*last)->refilling)
            return false;
        auto known = ahead.find((*last)->key);
        if (known != ahead.end())
            known->second = false;  // the sweep offers it again when it gets there
        open.erase(last);
    }
    auto d = std::make_unique<OpenDir>();
    d->serial = ++serials;
    d->key = key;
    d->fd = std::move(fd);
    d->names = std::move(names);
    d->more = more;
    open.push_back(std::move(d));
    return true;
}

// Returns how many names came on offer with it.
std::size_t ReadAhead::State::hand_back(Job& job, Result& r)
{
    if (r.waited) {
        calm = 0;
    } else if (r.read && ++calm >= limits.quiet_after && !quiet) {
        // The drive is in memory: the readers end, so that the sweep's
        // process is single-threaded again, which makes each of its
        // system calls cheaper. The sweep calls them back if it waits.
        quiet = true;
        sweep_waits = -1;
        open.clear();
        ahead.clear();
        ahead_bytes = 0;
        work.notify_all();
    }
    if (job.refill != 0) {
        auto it = std::find_if(open.begin(), open.end(),
                               [&](const auto& d) { return d->serial == job.refill; });
        if (it == open.end())
            return 0;
        OpenDir& d = **it;
        d.refilling = false;
        if (!r.read || r.names.empty()) {
            open.erase(it);
            return 0;
        }
        d.names = std::move(r.names);
        d.next = 0;
        d.more = r.more;
        return d.names.size();
    }
    if (r.read)
        ++read;
    auto known = ahead.find(job.key);
    if (known == ahead.end() || !r.fd)
        return 0;  // reached by the sweep meanwhile, or nothing below it
    std::size_t count = r.names.size();
    known->second = add_open(job.key, std::move(r.fd), std::move(r.names), r.more);
    return known->second ? count : 0;
}

void ReadAhead::State::forget_passed(const std::string& key)
{
    auto end = ahead.upper_bound(key);
    for (auto it = ahead.begin(); it != end; ++it)
        ahead_bytes -= it->first.size();
    ahead.erase(ahead.begin(), end);
    std::erase_if(open, [&key](const auto& d) {
        return d->key < key && !is_ancestor(d->key, key) && !d->refilling;
    });
}

void ReadAhead::State::offer(int dirfd, const std::string& key, const Listing& listing)
{
    std::vector<std::string_view> subdirs;
    for (const ListedEntry& e : listing.entries) {
        if (e.facts.type != DT_DIR && e.facts.type != DT_UNKNOWN)
            continue;
        std::string_view name = listing.name(e);
        if (enterable(key, name) && ahead.count(child_key(key, name)) == 0)
            subdirs.push_back(name);
    }
    if (subdirs.empty())
        return;
    std::size_t keep = std::min(subdirs.size(), std::max<std::size_t>(limits.names_per_dir, 1));
    std::partial_sort(subdirs.begin(), subdirs.begin() + keep, subdirs.end());
    std::vector<std::string> names(subdirs.begin(), subdirs.begin() + keep);
    bool more = keep < subdirs.size();
    Shared fd = hold(sys.dup(dirfd));
    if (fd)
        add_open(key, std::move(fd), std::move(names), more);
}

}  // namespace platform::posix
