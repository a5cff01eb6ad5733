// Someone else changes the drive while the sweep runs.
//
// A thread of the test keeps moving directories about while the program
// sweeps fresh copies of a drive, again and again. Whatever it does, the
// program must not crash nor hang, and the trees beside the drive must
// come out as they went in. The runs are bounded by a count of sweeps and
// by a deadline, whichever comes first; how many ran is printed.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <random>
#include <thread>
#include <unistd.h>

#include "helpers.h"

namespace hostile {
namespace {

constexpr int max_sweeps = 300;
constexpr auto time_bound = std::chrono::seconds(4);

// How deep the chains of directories go: deeper than the handles the
// platform keeps open, so that climbing back has to reopen parents.
constexpr int chain_depth = 70;

std::string chain(const std::string& top, int depth)
{
    std::string path = top;
    for (int i = 0; i < depth; ++i)
        path += "/n";
    return path;
}

void make_chain(const std::string& top, int depth)
{
    make_dir(chain(top, depth));
    for (int i = 0; i <= depth; i += 7)
        make_file(chain(top, i) + "/f.bak");
}

// The mover runs until told to stop; it is given the sandbox and a seed.
using Mover = std::function<void(const TempDrive&, std::atomic<bool>&, unsigned)>;

struct RaceCase {
    const char* name;
    std::function<void(const TempDrive&)> build;  // a fresh drive
    Mover mover;
    const char* guards;
};

void PrintTo(const RaceCase& c, std::ostream* os) { *os << c.name; }

// The directory that is swapped, named like a matching file.
std::string swapped(const TempDrive& box) { return box.at("top/d.bak"); }
std::string parked(const TempDrive& box) { return box.base().string() + "/park/d.bak"; }

void build_swap_drive(const TempDrive& box)
{
    make_dir(box.at("top"));
    fill_with_bait(swapped(box));
    make_chain(swapped(box) + "/deep", chain_depth);
    make_file(box.at("top/e.tmp"));
    make_file(box.at("z.old"));
}

// Rename the directory away (beside the drive), put a link to the
// outside tree in its place, take the link away and rename it back.
void rename_and_link(const TempDrive& box, std::atomic<bool>& stop, unsigned)
{
    const std::string real = swapped(box), park = parked(box);
    while (!stop) {
        if (::rename(real.c_str(), park.c_str()) != 0)
            continue;
        (void)::symlink(box.outside().c_str(), real.c_str());
        std::this_thread::yield();
        ::unlink(real.c_str());  // unless the sweep removed it already
        ::rename(park.c_str(), real.c_str());
    }
}

// The same in one step: the directory and a link to the outside tree
// trade places atomically, back and forth.
void exchange_with_link(const TempDrive& box, std::atomic<bool>& stop, unsigned)
{
    const std::string real = swapped(box), park = parked(box);
    while (!stop) {
        if (!exists(park))
            (void)::symlink(box.outside().c_str(), park.c_str());
        if (::renameat2(AT_FDCWD, real.c_str(), AT_FDCWD, park.c_str(), RENAME_EXCHANGE) != 0 &&
            !exists(real)) {
            // The sweep removed the link while it stood in the drive.
            ::rename(park.c_str(), real.c_str());
        }
    }
}

// Three chains deeper than the open handles, a link to the outside tree
// in one of them, and matching files all the way down.
void build_chains_drive(const TempDrive& box)
{
    for (const char* top : {"r/a", "r/b", "r/c"})
        make_chain(box.at(top), chain_depth);
    make_symlink(box.outside(), box.at("r/a/n/link"));
    make_file(box.at("x.tmp"));
}

// Cuts a chain at a random depth and hangs the part below onto the end
// of another (or the same) chain, or right under the drive's root.
void rename_around(const TempDrive& box, std::atomic<bool>& stop, unsigned seed)
{
    std::mt19937 random(seed);
    const char* tops[] = {"r/a", "r/b", "r/c"};
    std::uniform_int_distribution<int> pick_top(0, 2), pick_depth(1, chain_depth);
    while (!stop) {
        std::string from = chain(box.at(tops[pick_top(random)]), pick_depth(random));
        std::string onto = random() % 8 == 0 ? box.at("loose").string()
                                             : chain(box.at(tops[pick_top(random)]),
                                                     pick_depth(random) / 2) + "/n";
        if (::rename(from.c_str(), onto.c_str()) != 0)
            ::rename(box.at("loose").c_str(), from.c_str());  // put a loose part back
    }
}

class Races : public testing::TestWithParam<RaceCase> {};

TEST_P(Races, TheSweepNeverLeavesTheDrive)
{
    const RaceCase& c = GetParam();
    SCOPED_TRACE(c.guards);
    TempDrive box;
    fill_with_bait(box.outside());
    make_dir(box.base().string() + "/park/bait");
    fill_with_bait(box.base().string() + "/park/bait");
    const Snapshot outside_before = snapshot(box.outside());
    const Snapshot park_bait_before = snapshot(box.base().string() + "/park/bait");

    const auto deadline = std::chrono::steady_clock::now() + time_bound;
    int sweeps = 0, passed_over = 0;
    for (; sweeps < max_sweeps && std::chrono::steady_clock::now() < deadline; ++sweeps) {
        remove_tree(box.root());
        remove_tree(parked(box));
        make_dir(box.root());
        c.build(box);

        std::atomic<bool> stop = false;
        std::thread mover(c.mover, std::cref(box), std::ref(stop), static_cast<unsigned>(sweeps));
        DetachedOptions options;
        options.time_limit_s = 60;
        Detached r = run_detached(box, options);
        stop = true;
        mover.join();

        SCOPED_TRACE("sweep " + std::to_string(sweeps) + ": " + r.describe());
        ASSERT_EQ(r.signal, 0);
        ASSERT_FALSE(r.killed);
        ASSERT_TRUE(r.status == 0 || r.status == 1);
        ASSERT_EQ(snapshot(box.outside()), outside_before);
        ASSERT_EQ(snapshot(box.base().string() + "/park/bait"), park_bait_before);
        ASSERT_TRUE(only_line_breaks(r.out));
        passed_over += r.status;
    }
    std::printf("%s: %d sweeps, %d of them passed something over\n", c.name, sweeps,
                passed_over);
    RecordProperty("sweeps", sweeps);
}

INSTANTIATE_TEST_SUITE_P(Movers, Races, testing::Values(
    RaceCase{"RenameAndLink", build_swap_drive, rename_and_link,
             "a directory replaced by a link to the outside between its listing and its "
             "entry, or while the sweep is inside it (climbing back must not follow the "
             "link nor land beside the drive)"},
    RaceCase{"ExchangeWithLink", build_swap_drive, exchange_with_link,
             "the same swap made atomically with RENAME_EXCHANGE, so that the name is "
             "never missing, only a link at the worst moment"},
    RaceCase{"RenameAround", build_chains_drive, rename_around,
             "parts of deep chains moved about inside the drive while the sweep climbs "
             "through closed handles: no crash, no hang, nothing beside the drive touched"}),
    [](const testing::TestParamInfo<RaceCase>& info) { return info.param.name; });

}  // namespace
}  // namespace hostile
