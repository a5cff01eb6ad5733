// The read-ahead's readers and what they share.
//
// Every directory is known by its key: its names below the root, each
// followed by a zero byte (the root's key is empty). No name holds a zero
// byte, so keys compare as their names compare level by level, and the
// order of the keys is the order in which the sweep enters directories:
// depth first, each directory's subdirectories in the byte order of their
// names, as listings are sorted. Everything below keeps to that order:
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
#include "posix/read_ahead.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <pthread.h>
#include <queue>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/drive.h"
#include "common/drives.h"
#include "common/listing.h"
#include "posix/syscalls.h"
#include "posix/unique_fd.h"

namespace platform::posix {
namespace {

constexpr int dir_open_flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
#ifdef O_NOATIME
constexpr int quiet_flag = O_NOATIME;
#else
constexpr int quiet_flag = 0;
#endif

// The longest key of a directory the sweep can enter: "C:\" and the names
// joined with backslashes must fit a directory text.
constexpr std::size_t key_max = dir_text_size - 3;

std::string key_of_text(std::string_view text)
{
    std::string key;
    if (text.size() <= 3)
        return key;
    key.reserve(text.size() - 2);
    for (char c : text.substr(3))
        key.push_back(c == '\\' ? '\0' : c);
    key.push_back('\0');
    return key;
}

std::string child_key(const std::string& parent, std::string_view name)
{
    std::string key;
    key.reserve(parent.size() + name.size() + 1);
    key += parent;
    key += name;
    key.push_back('\0');
    return key;
}

bool is_ancestor(const std::string& key, const std::string& of)
{
    return of.size() > key.size() && of.compare(0, key.size(), key) == 0;
}

// Whether a subdirectory named so is one the sweep may enter below
// `parent`: it must fit a directory text and hold no backslash.
bool enterable(const std::string& parent, std::string_view name)
{
    return parent.size() + name.size() + 1 <= key_max && name.find('\\') == std::string_view::npos;
}

bool is_dot_entry(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Where a directory handle lies: its device and, where the host tells,
// its mount. Fails for anything but a directory.
struct Place {
    dev_t dev = 0;
    std::uint64_t mount = 0;  // 0 when the host does not tell
};

bool place_of(int fd, Place& place)
{
#if defined(__linux__) && defined(STATX_MNT_ID)
    struct statx stx;
    if (sys.statx(fd, "", AT_EMPTY_PATH, STATX_TYPE | STATX_MNT_ID, &stx) == 0) {
        place.dev = makedev(stx.stx_dev_major, stx.stx_dev_minor);
        place.mount = (stx.stx_mask & STATX_MNT_ID) ? stx.stx_mnt_id : 0;
        return S_ISDIR(stx.stx_mode);
    }
    if (errno != ENOSYS)
        return false;
#endif
    struct stat st;
    if (sys.fstat(fd, &st) != 0)
        return false;
    place.dev = st.st_dev;
    place.mount = 0;
    return S_ISDIR(st.st_mode);
}

bool same_place(const Place& a, const Place& b)
{
    return a.dev == b.dev && (a.mount == 0 || b.mount == 0 || a.mount == b.mount);
}

// What the readers are called in the host's list of threads.
constexpr const char* reader_thread_name = "zunt-readahead";

// How many times this thread has waited (on the disk, mostly) so far.
long waits_so_far()
{
#ifdef RUSAGE_THREAD
    struct rusage ru;
    if (::getrusage(RUSAGE_THREAD, &ru) == 0)
        return ru.ru_nvcsw;
#endif
    return -1;
}

}  // namespace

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
    std::atomic<bool> kernel_confines{true};
    std::atomic<std::size_t> live_handles{0};
    std::atomic<std::size_t> most_handles{0};

    // Guarded by m:
    bool started = false;
    std::vector<std::unique_ptr<OpenDir>> open;
    std::map<std::string, bool> ahead;  // key -> its subdirectories are on offer
    std::size_t ahead_bytes = 0;
    std::string sweep;
    char drive = 0;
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
    UniqueFd open_child(int dirfd, const char* name);
    bool read_subdirs(int fd, const std::string& key, const std::string& after, Result& r);
};

// ---------------------------------------------------------------------------
// Reading, on the readers' threads; nothing here touches shared state
// but the atomics.

UniqueFd ReadAhead::State::open_child(int dirfd, const char* name)
{
#ifdef __linux__
    if (kernel_confines.load(std::memory_order_relaxed)) {
        auto confined = [dirfd, name](int flags) {
            struct open_how how = {};
            how.flags = static_cast<std::uint64_t>(flags);
            how.resolve = RESOLVE_NO_XDEV | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
            return static_cast<int>(sys.openat2(dirfd, name, &how, sizeof how));
        };
        int fd = confined(dir_open_flags | quiet_flag);
        if (fd < 0 && errno == EPERM && quiet_flag != 0)
            fd = confined(dir_open_flags);
        if (fd >= 0)
            return UniqueFd(fd);
        if (errno != ENOSYS && errno != EPERM && errno != EINVAL && errno != E2BIG)
            return {};
        kernel_confines.store(false, std::memory_order_relaxed);  // the kernel cannot confine
    }
#endif
    int fd = sys.openat(dirfd, name, dir_open_flags | quiet_flag);
    if (fd < 0 && errno == EPERM && quiet_flag != 0)
        fd = sys.openat(dirfd, name, dir_open_flags);
    UniqueFd child(fd);
    Place here, parent;
    if (!child.valid() || !place_of(child.get(), here) || !place_of(dirfd, parent) ||
        !same_place(here, parent))
        return {};  // another mount is closed unread
    return child;
}

// Reads the directory open as `fd` to its end, keeping in `r` the
// smallest names_per_dir names of its subdirectories after `after`,
// sorted, and whether there were more.
bool ReadAhead::State::read_subdirs(int fd, const std::string& key, const std::string& after, Result& r)
{
    std::priority_queue<std::string> kept;  // the largest on top
    std::size_t limit = std::max<std::size_t>(limits.names_per_dir, 1);
    auto consider = [&](const char* name, unsigned char type) {
        if (is_dot_entry(name))
            return;
        if (type == DT_UNKNOWN) {
            struct stat st;
            if (sys.fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
                return;
        } else if (type != DT_DIR) {
            return;
        }
        std::string_view view(name);
        if (!enterable(key, view) || (!after.empty() && view <= after))
            return;
        if (kept.size() < limit) {
            kept.emplace(view);
        } else {
            r.more = true;
            if (view < kept.top()) {
                kept.pop();
                kept.emplace(view);
            }
        }
    };
#ifdef __linux__
    struct LinuxDirent64 {
        ino64_t d_ino;
        off64_t d_off;
        unsigned short d_reclen;
        unsigned char d_type;
        char d_name[];
    };
    alignas(LinuxDirent64) char buf[32768];
    for (;;) {
        if (stopping.load(std::memory_order_relaxed))
            return false;
        long n = sys.getdents64(fd, buf, sizeof buf);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        for (long pos = 0; pos < n;) {
            auto* d = reinterpret_cast<LinuxDirent64*>(buf + pos);
            consider(d->d_name, d->d_type);
            pos += d->d_reclen;
        }
    }
#else
    UniqueFd dup(sys.openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    DIR* dir = dup.valid() ? sys.fdopendir(dup.get()) : nullptr;
    if (dir == nullptr)
        return false;
    dup.release();
    bool ok = true;
    for (;;) {
        errno = 0;
        struct dirent* de = stopping.load() ? nullptr : sys.readdir(dir);
        if (de == nullptr) {
            ok = errno == 0 && !stopping.load();
            break;
        }
        consider(de->d_name, de->d_type);
    }
    sys.closedir(dir);
    if (!ok)
        return false;
#endif
    r.names.resize(kept.size());
    for (std::size_t i = kept.size(); i-- > 0; kept.pop())
        r.names[i] = kept.top();
    return true;
}

ReadAhead::State::Result ReadAhead::State::perform(const Job& job)
{
    Result r;
    long before = waits_so_far();
    auto t0 = std::chrono::steady_clock::now();
    if (job.refill != 0) {
        // A fresh handle of its own, so as not to move another's offset.
        int fd = sys.openat(job.parent->get(), ".", dir_open_flags | quiet_flag);
        if (fd < 0 && errno == EPERM && quiet_flag != 0)
            fd = sys.openat(job.parent->get(), ".", dir_open_flags);
        Shared again = hold(fd);
        r.read = again && read_subdirs(again->get(), job.key, job.after, r);
        return r;
    }
    UniqueFd child = open_child(job.parent->get(), job.name.c_str());
    if (child.valid()) {
        Shared held = hold(child.release());
        r.read = read_subdirs(held->get(), job.key, {}, r);
        if (r.read && (!r.names.empty() || r.more))
            r.fd = std::move(held);
    }
    long after = waits_so_far();
    if (before >= 0 && after >= 0)
        r.waited = after > before;
    else  // no count of waits: a read that took long waited
        r.waited = std::chrono::steady_clock::now() - t0 > std::chrono::microseconds(200);
    return r;
}

// ---------------------------------------------------------------------------
// Sharing the work; everything below runs with `m` held.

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

void ReadAhead::State::run()
{
    std::unique_lock lock(m);
    for (;;) {
        Job job;
        while (!stopping && !quiet && !take(job)) {
            if (busy == 0)
                idle.notify_all();
            ++waiting;
            work.wait(lock);
            --waiting;
        }
        if (stopping || quiet)
            break;
        ++busy;
        lock.unlock();
        Result r = perform(job);
        lock.lock();
        --busy;
        std::size_t offered = hand_back(job, r);
        // Released with the lock held, so that stop() finds no handle
        // left once every reader is gone.
        r.fd.reset();
        job.parent.reset();
        // Wake as many as there is work for (this reader takes one).
        if (offered > 1 && waiting > 0) {
            if (offered == 2)
                work.notify_one();
            else
                work.notify_all();
        }
    }
    idle.notify_all();
}

void ReadAhead::State::start()
{
    started = true;
    // The readers block every signal: the program's own handling is the
    // sweep thread's alone. They inherit this mask from the start.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    try {
        for (unsigned i = 0; i < limits.readers; ++i) {
            threads.emplace_back([this] { run(); });
#ifdef __linux__
            pthread_setname_np(threads.back().native_handle(), reader_thread_name);
#endif
        }
    } catch (const std::system_error&) {
        // Fewer readers, or none: the sweep reads for itself.
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

void ReadAhead::State::stop()
{
    {
        std::lock_guard lock(m);
        stopping = true;
    }
    work.notify_all();
    for (std::thread& t : threads)
        t.join();
    std::lock_guard lock(m);
    threads.clear();
    open.clear();
    ahead.clear();
    ahead_bytes = 0;
    idle.notify_all();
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

// ---------------------------------------------------------------------------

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

// ---------------------------------------------------------------------------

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
