// The read-ahead's window on its own, without threads: which job comes
// first, how the window fills and empties as the sweep moves on, what a
// reader's findings put on offer, and the bounds on what it holds.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/listing.h"
#include "posix/read_ahead_keys.h"
#include "posix/read_ahead_window.h"

namespace platform::posix {
namespace {

// The key of a directory by its names below the root.
std::string key(std::initializer_list<const char*> names)
{
    std::string k;
    for (const char* n : names)
        k = child_key(k, n);
    return k;
}

Listing listing_of(std::initializer_list<const char*> dirs, std::initializer_list<const char*> files = {})
{
    Listing l;
    for (const char* d : dirs)
        l.add(d, std::string_view(d).size(), {DT_DIR});
    for (const char* f : files)
        l.add(f, std::string_view(f).size(), {DT_REG});
    return l;
}

ReadAheadLimits limits(std::size_t window, std::size_t names_per_dir = 64)
{
    ReadAheadLimits l;
    l.window = window;
    l.names_per_dir = names_per_dir;
    return l;
}

// A window over handles that count what they hold.
struct Fixture {
    HandleCount count;
    Window window;

    explicit Fixture(const ReadAheadLimits& l, std::size_t handles = 8) : window(l, handles) {}

    SharedHandle handle() { return hold(count, ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC)); }

    bool offer(const std::string& k, const Listing& l)
    {
        return window.offer(k, l, [this] { return handle(); });
    }

    // The keys of the jobs handed out until there is none, each handed
    // back as read with nothing below it.
    std::vector<std::string> drain()
    {
        std::vector<std::string> keys;
        Job job;
        while (window.take(job)) {
            keys.push_back(job.refill ? "refill " + job.after : job.key);
            Found none;
            none.read = true;
            window.hand_back(job, none);
        }
        return keys;
    }
};

TEST(ReadAheadWindow, HandsOutWhatTheSweepReachesSoonest)
{
    Fixture f(limits(64));
    f.window.reached(key({}));
    ASSERT_TRUE(f.offer(key({}), listing_of({"b", "a", "c"}, {"x.bak"})));
    Job a, b;
    ASSERT_TRUE(f.window.take(a));
    ASSERT_TRUE(f.window.take(b));
    EXPECT_EQ(a.key, key({"a"}));
    EXPECT_EQ(a.name, "a");
    EXPECT_EQ(b.key, key({"b"}));
    // What the reader of a found below it comes before a's later siblings.
    Found found;
    found.read = true;
    found.fd = f.handle();
    found.names = {"a1", "a2"};
    EXPECT_EQ(f.window.hand_back(a, found), 2u);
    EXPECT_TRUE(f.window.on_offer(key({"a"})));
    EXPECT_EQ(f.drain(), (std::vector<std::string>{key({"a", "a1"}), key({"a", "a2"}), key({"c"})}));
    EXPECT_EQ(f.window.read(), 4u);
}

TEST(ReadAheadWindow, FillsAndGoesOnOnceTheSweepHasPassedAQuarter)
{
    Fixture f(limits(4));
    f.window.reached(key({}));
    ASSERT_TRUE(f.offer(key({}), listing_of({"a", "b", "c", "d", "e", "f"})));
    std::vector<Job> jobs(4);
    for (Job& j : jobs)
        ASSERT_TRUE(f.window.take(j));
    Job more;
    EXPECT_FALSE(f.window.take(more)) << "the window is full";
    EXPECT_EQ(f.window.most_ahead(), 4u);
    EXPECT_TRUE(f.window.idle());
    EXPECT_TRUE(f.window.reached(key({"a"}))) << "a quarter is free again";
    ASSERT_TRUE(f.window.take(more));
    EXPECT_EQ(more.key, key({"e"}));
    // Passed by the sweep meanwhile, a directory's findings are dropped.
    EXPECT_FALSE(f.window.reached(key({"c"})));
    Found found;
    found.read = true;
    found.fd = f.handle();
    found.names = {"b1"};
    EXPECT_EQ(f.window.hand_back(jobs[1], found), 0u);
    EXPECT_FALSE(f.window.on_offer(key({"b"})));
    EXPECT_EQ(f.drain(), (std::vector<std::string>{key({"f"})}));
}

TEST(ReadAheadWindow, ReadsTheNextNamesOfAWideDirectory)
{
    Fixture f(limits(64, 2));
    f.window.reached(key({}));
    ASSERT_TRUE(f.offer(key({}), listing_of({"c", "a", "b", "d"})));
    Job a, b, refill;
    ASSERT_TRUE(f.window.take(a));
    ASSERT_TRUE(f.window.take(b));
    ASSERT_TRUE(f.window.take(refill));
    EXPECT_NE(refill.refill, 0u);
    EXPECT_EQ(refill.after, "b");
    EXPECT_EQ(refill.key, key({}));
    Found next;
    next.read = true;
    next.names = {"c", "d"};
    EXPECT_EQ(f.window.hand_back(refill, next), 2u);
    EXPECT_EQ(f.drain(), (std::vector<std::string>{key({"c"}), key({"d"})}));
}

TEST(ReadAheadWindow, HoldsNoMoreHandlesThanAllowed)
{
    struct Case {
        const char* what;
        std::size_t handles;
        bool kept;  // whether a's findings stay on offer
    };
    for (Case c : {Case{"room for both", 2, true}, Case{"room for one", 1, false}, Case{"none", 0, false}}) {
        SCOPED_TRACE(c.what);
        Fixture f(limits(64), c.handles);
        f.window.reached(key({}));
        EXPECT_EQ(f.offer(key({}), listing_of({"a", "b"})), c.handles > 0);
        Job a;
        ASSERT_EQ(f.window.take(a), c.handles > 0);
        if (c.handles == 0) {
            EXPECT_EQ(f.count.live.load(), 0u);
            continue;
        }
        Found found;
        found.read = true;
        found.fd = f.handle();
        found.names = {"a1"};
        f.window.hand_back(a, found);
        // Kept only where it fits: the sweep, nearer, keeps its own.
        EXPECT_EQ(f.window.on_offer(key({"a"})), c.kept);
        a.parent.reset();
        EXPECT_LE(f.count.live.load(), c.handles);
        f.window.clear();
        EXPECT_EQ(f.count.live.load(), 0u);
    }
}

TEST(ReadAheadWindow, OffersOnlyWhatTheSweepCanEnter)
{
    Fixture f(limits(64));
    f.window.reached(key({}));
    std::string long_name(key_max, 'n');
    EXPECT_FALSE(f.offer(key({}), listing_of({"back\\slash", long_name.c_str()}, {"x.tmp"})));
    EXPECT_EQ(f.count.live.load(), 0u) << "no handle taken for nothing to offer";
}

}  // namespace
}  // namespace platform::posix
