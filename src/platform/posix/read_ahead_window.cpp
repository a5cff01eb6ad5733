// The window (read_ahead_window.h):
// - the sweep's key is that of the directory it listed last; it has
//   entered every directory with a smaller key already;
// - an open directory holds a handle and the sorted names of the
//   subdirectories still to be read below it; a job is the smallest key
//   on offer, so the readers work on what the sweep needs soonest;
// - `ahead_` holds the keys read (or being read) and not yet reached: no
//   job is handed out while it is full, and the sweep empties it as it
//   goes.
// Directories come on offer in two ways: a reader that has read one keeps
// it open with its subdirectories, and the sweep offers each directory it
// lists whose subdirectories no reader has on offer (the root at the
// start, and whatever a bound made the readers drop).
#include "posix/read_ahead_window.h"

#include <algorithm>
#include <dirent.h>
#include <string_view>

#include "common/listing.h"
#include "posix/read_ahead_keys.h"

namespace platform::posix {

Handle::Handle(HandleCount& count, int fd) : count_(count), fd_(fd)
{
    std::size_t now = ++count_.live;
    std::size_t most = count_.most.load();
    while (now > most && !count_.most.compare_exchange_weak(most, now)) {
    }
}

Handle::~Handle()
{
    fd_.reset();
    --count_.live;
}

SharedHandle hold(HandleCount& count, int fd)
{
    return fd < 0 ? nullptr : std::make_shared<Handle>(count, fd);
}

Window::Window(const ReadAheadLimits& limits, std::size_t handles) : limits_(limits), handles_(handles) {}

bool Window::room() const
{
    return ahead_.size() < limits_.window && ahead_bytes_ < limits_.window_bytes;
}

bool Window::reached(const std::string& key)
{
    sweep_ = key;
    auto end = ahead_.upper_bound(key);
    for (auto it = ahead_.begin(); it != end; ++it)
        ahead_bytes_ -= it->first.size();
    ahead_.erase(ahead_.begin(), end);
    std::erase_if(open_, [&key](const auto& d) {
        return d->key < key && !is_ancestor(d->key, key) && !d->refilling;
    });
    // Readers go on once a quarter of the window is free again, not at
    // every directory the sweep passes.
    if (full_ && ahead_.size() <= limits_.window - limits_.window / 4 &&
        ahead_bytes_ <= limits_.window_bytes - limits_.window_bytes / 4) {
        full_ = false;
        return true;
    }
    return false;
}

bool Window::on_offer(const std::string& key) const
{
    auto known = ahead_.find(key);
    return known != ahead_.end() && known->second;
}

// The open directory whose next subdirectory the sweep will reach
// soonest; that subdirectory's key is its next_key. Passes over names the sweep has
// reached or the readers have read. Each key is made once, when its name
// comes next: this runs with the lock held, for every job.
Window::OpenDir* Window::soonest()
{
    OpenDir* best = nullptr;
    for (auto& d : open_) {
        while (d->next < d->names.size()) {
            if (d->next_key.empty())
                d->next_key = child_key(d->key, d->names[d->next]);
            const std::string& key = d->next_key;
            if (key <= sweep_ || ahead_.count(key) != 0) {
                ++d->next;
                d->next_key.clear();
                continue;
            }
            if (best == nullptr || key < best->next_key)
                best = d.get();
            break;
        }
    }
    return best;
}

// An open directory that has handed out every name kept and has more.
Window::OpenDir* Window::to_refill() const
{
    for (auto& d : open_)
        if (d->next == d->names.size() && d->more && !d->refilling && !d->names.empty())
            return d.get();
    return nullptr;
}

bool Window::take(Job& job)
{
    if (!room()) {
        full_ = true;
        return false;
    }
    if (OpenDir* best = soonest()) {
        job.parent = best->fd;
        job.name = best->names[best->next++];
        job.key = std::move(best->next_key);
        best->next_key.clear();
        job.refill = 0;
        ahead_bytes_ += job.key.size();
        ahead_.emplace(job.key, false);
        most_ahead_ = std::max(most_ahead_, ahead_.size());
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
    // Directories with nothing left to hand out close (once their last
    // reader lets go of the handle).
    std::erase_if(open_, [](const auto& d) { return d->next == d->names.size() && !d->more && !d->refilling; });
    return true;
}

bool Window::idle()
{
    return !room() || (soonest() == nullptr && to_refill() == nullptr);
}

bool Window::add_open(const std::string& key, SharedHandle fd, std::vector<std::string> names, bool more)
{
    if (handles_ == 0)
        return false;
    if (open_.size() >= handles_) {
        // Keep what the sweep needs soonest: give up the furthest ahead.
        auto last = std::max_element(open_.begin(), open_.end(),
                                     [](const auto& a, const auto& b) { return a->key < b->key; });
        if ((*last)->key < key || (*last)->refilling)
            return false;
        auto known = ahead_.find((*last)->key);
        if (known != ahead_.end())
            known->second = false;  // the sweep offers it again when it gets there
        open_.erase(last);
    }
    auto d = std::make_unique<OpenDir>();
    d->serial = ++serials_;
    d->key = key;
    d->fd = std::move(fd);
    d->names = std::move(names);
    d->more = more;
    open_.push_back(std::move(d));
    return true;
}

std::size_t Window::hand_back(const Job& job, Found& found)
{
    if (job.refill != 0) {
        auto it = std::find_if(open_.begin(), open_.end(), [&](const auto& d) { return d->serial == job.refill; });
        if (it == open_.end())
            return 0;
        OpenDir& d = **it;
        d.refilling = false;
        if (!found.read || found.names.empty()) {
            open_.erase(it);
            return 0;
        }
        d.names = std::move(found.names);
        d.next = 0;
        d.next_key.clear();
        d.more = found.more;
        return d.names.size();
    }
    if (found.read)
        ++read_;
    auto known = ahead_.find(job.key);
    if (known == ahead_.end() || !found.fd)
        return 0;  // reached by the sweep meanwhile, or nothing below it
    std::size_t count = found.names.size();
    known->second = add_open(job.key, std::move(found.fd), std::move(found.names), found.more);
    return known->second ? count : 0;
}

bool Window::subdirs_to_offer(const std::string& key, const Listing& listing, std::vector<std::string>& names,
                              bool& more) const
{
    std::vector<std::string_view> subdirs;
    for (const ListedEntry& e : listing.entries) {
        if (e.facts.type != DT_DIR && e.facts.type != DT_UNKNOWN)
            continue;
        std::string_view name = listing.name(e);
        if (enterable(key, name) && ahead_.count(child_key(key, name)) == 0)
            subdirs.push_back(name);
    }
    if (subdirs.empty())
        return false;
    std::size_t keep = std::min(subdirs.size(), std::max<std::size_t>(limits_.names_per_dir, 1));
    std::partial_sort(subdirs.begin(), subdirs.begin() + keep, subdirs.end());
    names.assign(subdirs.begin(), subdirs.begin() + keep);
    more = keep < subdirs.size();
    return true;
}

void Window::clear()
{
    open_.clear();
    ahead_.clear();
    ahead_bytes_ = 0;
    full_ = false;
}

}  // namespace platform::posix
