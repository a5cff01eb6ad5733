// The read-ahead on its own: a sweep is played through ReadAhead::listed
// in the order the program's sweep lists directories, and what the
// readers open and read is watched through the system-call table.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "common/listing.h"
#include "host.h"
#include "posix/identity.h"
#include "posix/read_ahead.h"
#include "posix/syscalls.h"
#include "temp_tree.h"

namespace platform::posix {
namespace {

// Only the read-ahead each test makes reads ahead here.
const bool program_read_ahead_off = (turn_read_ahead_off(), true);

// Reads the directory open as `fd` as the sweep does, sorted.
bool read_listing(int fd, Listing& listing)
{
    host::Directory dir;
    dir.fd.reset(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    bool ok = dir.fd.valid() && host::read_listing(dir, listing);
    listing.sort();
    return ok;
}

using testing_support::TempTree;

// The names below the root of a directory text ("C:\A\B").
class TextNames final : public host::NamesBelowRoot {
public:
    explicit TextNames(const std::string& text)
    {
        for (std::size_t at = 3; at < text.size();) {
            std::size_t end = std::min(text.find('\\', at), text.size());
            names_.push_back(text.substr(at, end - at));
            at = end + 1;
        }
    }
    std::size_t depth() const override { return names_.size(); }
    const std::string& name(std::size_t i) const override { return names_[i]; }

private:
    std::vector<std::string> names_;
};

// Tells `ra` that the sweep listed `listing` from the directory open as
// `fd`, whose text is `text`, on the drive whose root is `root`.
void tell(ReadAhead& ra, const Identity& root, int fd, const std::string& text, const Listing& listing)
{
    ra.listed(root, fd, TextNames(text), listing);
}

// Tells `ra` of the listing of the root itself, open as `fd`.
void tell_root(ReadAhead& ra, int fd, const Listing& listing)
{
    Identity root;
    ASSERT_EQ(identify(fd, root), 0);
    tell(ra, root, fd, "C:\\", listing);
}

std::string path_of_fd(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char buf[4096];
    ssize_t n = ::readlink(link, buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

std::size_t count_entries(const char* dir)
{
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir))
        ++n;
    return n;
}

// The process's threads that are readers, by the name they give
// themselves.
std::vector<std::filesystem::path> reader_tasks()
{
    std::vector<std::filesystem::path> readers;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name == "zunt-readahead")
            readers.push_back(task.path());
    }
    return readers;
}

// What the readers did, recorded by the system-call table they call
// through: every directory opened and every directory read, by path.
// Calls from the test's own thread (the played sweep) are not recorded.
struct Watch {
    std::thread::id sweep_thread = std::this_thread::get_id();
    std::mutex m;
    std::map<std::string, int> opened;
    std::set<std::string> read;
    std::function<void(const std::string&)> on_open;  // called outside the lock

    static Watch* current;

    // Opens of "." read a directory already open once more (the next
    // names of a wide one): they are not counted as opening it again.
    static void note_open(int fd, const char* name)
    {
        if (fd < 0 || std::this_thread::get_id() == current->sweep_thread || std::strcmp(name, ".") == 0)
            return;
        std::string path = path_of_fd(fd);
        {
            std::lock_guard lock(current->m);
            ++current->opened[path];
        }
        if (current->on_open)
            current->on_open(path);
    }

    void install(bool confined_opens)
    {
        current = this;
        sys.openat = [](int dirfd, const char* path, int flags) {
            int fd = real_syscalls.openat(dirfd, path, flags);
            note_open(fd, path);
            return fd;
        };
        if (confined_opens) {
            sys.openat2 = [](int dirfd, const char* path, struct open_how* how, size_t size) {
                long fd = real_syscalls.openat2(dirfd, path, how, size);
                note_open(static_cast<int>(fd), path);
                return fd;
            };
        } else {
            sys.openat2 = [](int, const char*, struct open_how*, size_t) -> long {
                errno = ENOSYS;
                return -1;
            };
        }
        sys.getdents64 = [](int fd, void* buf, size_t count) {
            if (std::this_thread::get_id() != current->sweep_thread) {
                std::lock_guard lock(current->m);
                current->read.insert(path_of_fd(fd));
            }
            return real_syscalls.getdents64(fd, buf, count);
        };
    }

    ~Watch()
    {
        sys = real_syscalls;
        current = nullptr;
    }
};
Watch* Watch::current = nullptr;

// Plays the program's sweep over `root`: each directory listed on entry,
// then its subdirectories in the order of the listing. `each` runs after
// every listing (to let the readers catch up, say); returning false ends
// the sweep there.
class PlayedSweep {
public:
    PlayedSweep(ReadAhead& ra, std::function<bool(const std::string&)> each)
        : ra_(ra), each_(std::move(each))
    {
    }

    // Returns false when the sweep was ended early.
    bool run(const std::string& root)
    {
        int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0 || identify(fd, root_) != 0)
            return false;
        return visit(fd, "C:\\");
    }

    std::vector<std::string> texts;  // in the order listed

private:
    bool visit(int fd, const std::string& text)
    {
        Listing listing;
        bool ok = fd >= 0 && read_listing(fd, listing);
        if (ok) {
            texts.push_back(text);
            tell(ra_, root_, fd, text, listing);
            ok = each_(text);
        }
        for (std::size_t i = 0; ok && i < listing.entries.size(); ++i) {
            const ListedEntry& e = listing.entries[i];
            if (e.facts.type != DT_DIR)
                continue;
            std::string name(listing.name(e));
            int child = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
            ok = visit(child, text + (text.size() == 3 ? "" : "\\") + name);
        }
        if (fd >= 0)
            ::close(fd);
        return ok;
    }

    ReadAhead& ra_;
    std::function<bool(const std::string&)> each_;
    Identity root_;
};

// A tree of `fanout` subdirectories per directory, `depth` levels deep,
// with a file in each directory.
void make_tree(const TempTree& tree, const std::string& rel, int fanout, int depth)
{
    tree.file(rel + (rel.empty() ? "" : "/") + "f.txt");
    if (depth == 0)
        return;
    for (int i = 0; i < fanout; ++i) {
        std::string sub = rel + (rel.empty() ? "" : "/") + "d" + std::to_string(i);
        tree.dir(sub);
        make_tree(tree, sub, fanout, depth - 1);
    }
}

std::string host_path(const std::string& root, const std::string& text)
{
    std::string path = root;
    for (std::size_t i = 3; i < text.size(); ++i)
        path += text[i] == '\\' ? '/' : text[i];
    if (text.size() > 3)
        path.insert(root.size(), "/");
    return path;
}

// ---------------------------------------------------------------------------

struct BoundsCase {
    const char* what;
    int fanout, depth;
    ReadAheadLimits limits;
    bool all_in_time;  // room enough for every directory to be read ahead in time
};

class ReadAheadBounds : public ::testing::TestWithParam<BoundsCase> {};

// With the readers let catch up after every listing, each directory is
// read ahead once at most, in time where nothing forced them to drop it,
// and never more is held than the limits allow.
TEST_P(ReadAheadBounds, ReadsEachDirectoryOnceWithinTheLimits)
{
    const BoundsCase& c = GetParam();
    TempTree tree;
    make_tree(tree, "", c.fanout, c.depth);
    Watch watch;
    watch.install(true);
    std::size_t late = 0;
    {
        ReadAhead ra(c.limits);
        PlayedSweep sweep(ra, [&](const std::string& text) {
            if (text.size() > 3) {
                std::lock_guard lock(watch.m);
                late += watch.read.count(host_path(tree.path(), text)) == 0;
            }
            ra.settle();
            return true;
        });
        ASSERT_TRUE(sweep.run(tree.path()));
        ReadAhead::Counts counts = ra.counts();
        EXPECT_LE(counts.most_ahead, c.limits.window);
        EXPECT_LE(counts.most_open, c.limits.handles + 2 * c.limits.readers);
        EXPECT_GT(counts.read, 0u);
        ra.stop();
    }
    for (const auto& [path, times] : watch.opened) {
        if (path != tree.path()) {
            EXPECT_EQ(times, 1) << path << " was opened " << times << " times";
        }
    }
    if (c.all_in_time) {
        EXPECT_EQ(late, 0u) << "directories the sweep reached before the readers";
    }
}

ReadAheadLimits limits(unsigned readers, std::size_t window, std::size_t handles, std::size_t names)
{
    ReadAheadLimits l;
    l.readers = readers;
    l.window = window;
    l.handles = handles;
    l.names_per_dir = names;
    l.quiet_after = 1u << 30;  // these trees are in memory: never fall quiet
    l.start_at_once = true;
    return l;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ReadAheadBounds,
    ::testing::Values(BoundsCase{"roomy", 4, 4, limits(4, 512, 16, 64), true},
                      BoundsCase{"one_reader", 4, 4, limits(1, 512, 16, 64), true},
                      BoundsCase{"small_window", 4, 4, limits(4, 8, 16, 64), false},
                      BoundsCase{"few_handles", 3, 5, limits(4, 512, 2, 64), false},
                      BoundsCase{"few_names_wide", 40, 1, limits(4, 512, 16, 7), true},
                      BoundsCase{"few_names_deep", 5, 3, limits(3, 16, 3, 2), false}),
    [](const auto& info) { return std::string(info.param.what); });

// A directory far below the root whose text would not fit is never
// entered by the sweep, nor read ahead.
TEST(ReadAhead, StaysWithinWhatTheSweepCanEnter)
{
    TempTree tree;
    std::string rel = "a";
    tree.dir(rel);
    for (int i = 1; i < 1100; ++i) {
        rel += "/a";
        tree.dir(rel);
    }
    Watch watch;
    watch.install(true);
    {
        ReadAheadLimits l = limits(2, 4096, 8, 8);
        l.window_bytes = 4 << 20;  // keys of up to 2 KB each
        ReadAhead ra(l);
        Listing listing;
        int fd = ::open(tree.path().c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_TRUE(read_listing(fd, listing));
        tell_root(ra, fd, listing);
        ra.settle();
        ::close(fd);
    }
    std::size_t deepest = 0;
    for (const auto& [path, times] : watch.opened)
        deepest = std::max(deepest, (path.size() - tree.path().size()) / 2);
    // "C:\" and the names with their backslashes: 3 + 2 * levels - 1 < 2048.
    EXPECT_EQ(deepest, 1022u);
}

// ---------------------------------------------------------------------------

// A directory of the drive is swapped, again and again, for a symbolic
// link to a tree beside the drive while the readers work: nothing beside
// the drive is ever opened, with the kernel confining opens or without.
class ReadAheadRace : public ::testing::TestWithParam<bool> {};

TEST_P(ReadAheadRace, NeverOpensThroughASwappedInLink)
{
    TempTree tree;
    tree.dir("drive");
    tree.dir("outside");
    make_tree(tree, "outside", 3, 3);
    for (int i = 0; i < 12; ++i) {
        std::string d = "drive/s" + std::to_string(i);
        tree.dir(d);
        make_tree(tree, d, 3, 2);
        tree.symlink(tree.at("outside"), "drive/s" + std::to_string(i) + ".link");
    }
    std::atomic<std::size_t> outside_opened{0};
    Watch watch;
    watch.on_open = [&](const std::string& path) {
        if (path.rfind(tree.at("outside"), 0) == 0)
            ++outside_opened;
    };
    watch.install(GetParam());

    std::atomic<bool> racing{true};
    std::thread racer([&] {
        while (racing) {
            for (int i = 0; i < 12; ++i) {
                std::string d = tree.at("drive/s" + std::to_string(i));
                ::renameat2(AT_FDCWD, d.c_str(), AT_FDCWD, (d + ".link").c_str(), RENAME_EXCHANGE);
            }
        }
    });
    for (int round = 0; round < 20; ++round) {
        ReadAhead ra(limits(8, 64, 8, 8));
        PlayedSweep sweep(ra, [](const std::string&) { return true; });
        sweep.run(tree.at("drive"));
        ra.settle();
    }
    racing = false;
    racer.join();
    EXPECT_EQ(outside_opened.load(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Opens, ReadAheadRace, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "confined" : "checked"; });

// Another filesystem mounted inside the drive is never read, and with the
// kernel confining opens never even opened.
TEST(ReadAhead, NeverReadsAnotherMount)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting needs root";
    for (bool confined : {true, false}) {
        SCOPED_TRACE(confined ? "confined" : "checked");
        TempTree tree;
        make_tree(tree, "", 2, 2);
        tree.dir("mnt");
        // In a mount namespace of the test's own where allowed, so that a
        // mount left behind dies with the test.
        static const bool own_namespace = ::unshare(CLONE_NEWNS) == 0 &&
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        (void)own_namespace;
        if (::mount("zunt-test", tree.at("mnt").c_str(), "tmpfs", 0, "size=1m") != 0)
            GTEST_SKIP() << "cannot mount here: " << std::strerror(errno);
        struct Unmount {
            std::string at;
            ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
        } unmount{tree.at("mnt")};
        tree.dir("mnt/inner");
        Watch watch;
        watch.install(confined);
        {
            ReadAhead ra(limits(4, 64, 8, 8));
            Listing listing;
            int fd = ::open(tree.path().c_str(), O_RDONLY | O_DIRECTORY);
            ASSERT_TRUE(read_listing(fd, listing));
            tell_root(ra, fd, listing);
            ra.settle();
            ::close(fd);
        }
        std::lock_guard lock(watch.m);
        EXPECT_EQ(watch.read.count(tree.at("mnt")), 0u);
        EXPECT_EQ(watch.read.count(tree.at("mnt/inner")), 0u);
        if (confined) {
            EXPECT_EQ(watch.opened.count(tree.at("mnt")), 0u);
        }
        EXPECT_EQ(watch.read.count(tree.at("d1/d1")), 1u) << "the drive itself was read ahead";
    }
}

// ---------------------------------------------------------------------------

// The sweep ending early, with readers busy (one of them in a slow read):
// stop() waits for them, and afterwards no reader runs and no handle of
// theirs is open.
TEST(ReadAhead, StopsWithNothingLeftOpen)
{
    TempTree tree;
    make_tree(tree, "", 6, 3);
    std::size_t fds_before = count_entries("/proc/self/fd");
    sys.getdents64 = [](int fd, void* buf, size_t count) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return real_syscalls.getdents64(fd, buf, count);
    };
    {
        ReadAhead ra(limits(8, 512, 32, 64));
        int listed = 0;
        PlayedSweep sweep(ra, [&](const std::string&) { return ++listed < 3; });
        EXPECT_FALSE(sweep.run(tree.path()));
        EXPECT_EQ(ra.counts().running, 8u);
        EXPECT_EQ(reader_tasks().size(), 8u);
        ra.stop();
        EXPECT_EQ(ra.counts().running, 0u);
        EXPECT_TRUE(reader_tasks().empty());
        EXPECT_EQ(count_entries("/proc/self/fd"), fds_before);

        // Told of more after it stopped, it starts nothing again.
        Listing listing;
        int fd = ::open(tree.path().c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_TRUE(read_listing(fd, listing));
        tell_root(ra, fd, listing);
        ::close(fd);
        EXPECT_TRUE(reader_tasks().empty());
    }
    sys = real_syscalls;
}

// Destroyed with the readers running, it ends them and closes their
// handles too. (The program's own lets them go at its exit instead.)
TEST(ReadAhead, EndsItsReadersWhenDestroyed)
{
    TempTree tree;
    make_tree(tree, "", 6, 3);
    std::size_t fds_before = count_entries("/proc/self/fd");
    {
        ReadAhead ra(limits(8, 512, 32, 64));
        Listing listing;
        int fd = ::open(tree.path().c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_TRUE(read_listing(fd, listing));
        tell_root(ra, fd, listing);
        ::close(fd);
    }
    EXPECT_TRUE(reader_tasks().empty());
    EXPECT_EQ(count_entries("/proc/self/fd"), fds_before);
}

// The readers block every signal the program handles, so that the
// sweep's thread alone takes them.
TEST(ReadAhead, ReadersBlockSignals)
{
    TempTree tree;
    make_tree(tree, "", 2, 1);
    ReadAhead ra(limits(3, 64, 8, 8));
    Listing listing;
    int fd = ::open(tree.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_TRUE(read_listing(fd, listing));
    tell_root(ra, fd, listing);
    ::close(fd);
    ra.settle();
    int readers = 0;
    for (const auto& task : reader_tasks()) {
        std::ifstream status(task / "status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("SigBlk:", 0) != 0)
                continue;
            unsigned long long blocked = std::stoull(line.substr(7), nullptr, 16);
            for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGPIPE, SIGQUIT})
                EXPECT_TRUE(blocked & (1ull << (sig - 1))) << "signal " << sig << " in " << line;
            ++readers;
        }
    }
    EXPECT_GE(readers, 3);
}

// ---------------------------------------------------------------------------

// Reads that never wait (the tree is in memory) make the readers fall
// quiet; reads that wait keep them at work.
TEST(ReadAhead, FallsQuietWhenReadsDoNotWait)
{
    struct Case {
        const char* what;
        bool slow;
    };
    for (Case c : {Case{"in memory", false}, Case{"waiting on every read", true}}) {
        SCOPED_TRACE(c.what);
        TempTree tree;
        make_tree(tree, "", 4, 4);  // 340 directories
        if (c.slow) {
            sys.getdents64 = [](int fd, void* buf, size_t count) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                return real_syscalls.getdents64(fd, buf, count);
            };
        } else {
            // On a busy machine a read in memory still blocks now and then
            // (on a lock, on memory), and each such read starts the count
            // of calm reads anew. Here no read counts as a wait, so the
            // bound below holds whatever the load.
            sys.getrusage = [](int who, struct rusage* usage) {
                int r = real_syscalls.getrusage(who, usage);
                usage->ru_nvcsw = 0;
                return r;
            };
        }
        ReadAheadLimits l = limits(4, 512, 64, 64);
        l.quiet_after = 16;
        l.sample_every = 32;
        ReadAhead ra(l);
        PlayedSweep sweep(ra, [&](const std::string&) {
            ra.settle();
            return true;
        });
        ASSERT_TRUE(sweep.run(tree.path()));
        ReadAhead::Counts counts = ra.counts();
        ra.stop();
        sys = real_syscalls;
        if (c.slow) {
            EXPECT_FALSE(counts.quiet);
            EXPECT_EQ(counts.read, sweep.texts.size() - 1);
        } else {
            EXPECT_TRUE(counts.quiet);
            // The reads before it fell quiet, and a sample now and then.
            EXPECT_LE(counts.read, l.quiet_after + l.readers + sweep.texts.size() / l.sample_every + 1);
        }
    }
}

// Fallen quiet on a drive in memory, the readers start again once the
// sweep's own reads wait: the drive (or this part of it) is not in
// memory after all.
TEST(ReadAhead, StartsAgainWhenTheSweepsReadsWait)
{
    TempTree tree;
    make_tree(tree, "", 4, 4);
    ReadAheadLimits l = limits(4, 512, 64, 64);
    l.quiet_after = 8;
    l.sample_every = 4;
    ReadAhead ra(l);
    std::size_t listed = 0, read_when_quiet = 0;
    bool fell_quiet = false;
    PlayedSweep sweep(ra, [&](const std::string&) {
        ra.settle();
        if (!fell_quiet && ra.counts().quiet) {
            fell_quiet = true;
            read_when_quiet = ra.counts().read;
            // Quiet, the readers end (the process is single-threaded again).
            for (int i = 0; i < 200 && !reader_tasks().empty(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            EXPECT_TRUE(reader_tasks().empty()) << "readers still running while quiet";
            // From here on every directory read waits.
            sys.getdents64 = [](int fd, void* buf, size_t count) {
                std::this_thread::sleep_for(std::chrono::microseconds(300));
                return real_syscalls.getdents64(fd, buf, count);
            };
        }
        return ++listed < 200;
    });
    sweep.run(tree.path());
    ReadAhead::Counts counts = ra.counts();
    ra.stop();
    sys = real_syscalls;
    ASSERT_TRUE(fell_quiet);
    EXPECT_FALSE(counts.quiet);
    EXPECT_GT(counts.read, read_when_quiet + 50) << "the readers did not start again";
}

// By default no reader starts before the sweep has waited for the disk:
// on a drive in memory the sweep stays alone, and so it does when it
// waits only now and then (for the journal, say).
std::atomic<int> reads_so_far{0};

TEST(ReadAhead, StartsOnlyOnceTheSweepWaits)
{
    enum Reads { in_memory, now_and_then, all_wait };
    for (Reads reads : {in_memory, now_and_then, all_wait}) {
        SCOPED_TRACE(reads == in_memory ? "in memory" : reads == all_wait ? "all wait" : "now and then");
        bool slow = reads == all_wait;
        TempTree tree;
        make_tree(tree, "", 4, 3);  // 85 directories, two reads each
        reads_so_far = 0;
        if (reads == all_wait)
            sys.getdents64 = [](int fd, void* buf, size_t count) {
                std::this_thread::sleep_for(std::chrono::microseconds(300));
                return real_syscalls.getdents64(fd, buf, count);
            };
        if (reads == now_and_then)
            sys.getdents64 = [](int fd, void* buf, size_t count) {
                int n = ++reads_so_far;
                if (n == 100 || n == 140)
                    std::this_thread::sleep_for(std::chrono::microseconds(300));
                return real_syscalls.getdents64(fd, buf, count);
            };
        ReadAheadLimits l;
        l.readers = 4;
        ReadAhead ra(l);
        PlayedSweep sweep(ra, [&](const std::string&) { return true; });
        sweep.run(tree.path());
        ra.settle();
        ReadAhead::Counts counts = ra.counts();
        ra.stop();
        sys = real_syscalls;
        if (slow) {
            EXPECT_GT(counts.read, 0u);
        } else {
            EXPECT_EQ(counts.running, 0u);
            EXPECT_EQ(counts.read, 0u);
        }
    }
}

}  // namespace
}  // namespace platform::posix
