// The read-ahead's readers are never in the sweep's way: with readers
// that start at once (as on a drive that is not in memory) the program
// removes and reports exactly what it does without them, whatever the
// open-files or memory limit, and it ends (by itself or at a break)
// without waiting for a reader's read.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "helpers.h"

namespace hostile {
namespace {

// What a run leaves to compare: its status, its output and what is
// left of the drive.
struct Outcome {
    Detached run;
    std::vector<std::string> left;
};

Outcome sweep_with(const std::string& program, const DetachedOptions& base, void (*make)(TempDrive&))
{
    TempDrive drive;
    make(drive);
    DetachedOptions options = base;
    options.program = program;
    Outcome o{run_detached(drive, options), drive.tree()};
    return o;
}

// Directories A0000 to A0299, each with A####/{B1/C1,B2}, matches on
// every level.
void wide(TempDrive& d)
{
    for (int i = 0; i < 300; ++i) {
        char a[8];
        std::snprintf(a, sizeof a, "A%04d", i);
        std::string top = a;
        d.file(top + "/x.bak");
        d.file(top + "/B1/y.tmp");
        d.file(top + "/B1/C1/z.old");
        d.file(top + "/B1/C1/keep.txt");
        d.dir(top + "/B2");
    }
}

// Four branches of 40 levels each, a match on every level.
void deep(TempDrive& d)
{
    for (int b = 0; b < 4; ++b) {
        std::string path = "b" + std::to_string(b);
        for (int level = 0; level < 40; ++level) {
            d.file(path + "/f.bak");
            path += "/d";
        }
    }
}

struct LimitCase {
    const char* name;
    void (*make)(TempDrive&);
    rlim_t open_files;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class Readers : public testing::TestWithParam<LimitCase> {};

// Where two texts first differ, a line of each.
std::string first_difference(const std::string& a, const std::string& b)
{
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    std::size_t from = a.rfind('\n', at) == std::string::npos ? 0 : a.rfind('\n', at) + 1;
    return "with readers: \"" + a.substr(from, at - from + 60) + "\"\nalone: \"" + b.substr(from, at - from + 60) +
           "\"";
}

// The run with readers did and told exactly what the run alone did.
void expect_same(const Outcome& with, const Outcome& alone)
{
    ASSERT_FALSE(with.run.killed);
    EXPECT_EQ(with.run.shell_status(), alone.run.shell_status());
    EXPECT_TRUE(with.run.out == alone.run.out) << first_difference(with.run.out, alone.run.out);
    EXPECT_TRUE(with.run.err == alone.run.err) << first_difference(with.run.err, alone.run.err);
    EXPECT_EQ(with.left.size(), alone.left.size());
    auto differ = std::mismatch(with.left.begin(), with.left.end(), alone.left.begin(), alone.left.end());
    EXPECT_TRUE(differ.first == with.left.end()) << "left with readers: " << *differ.first;
}

// The program as built starts no reader on a drive in memory: it is the
// run without readers.
TEST_P(Readers, TakeNoDescriptorTheSweepNeeds)
{
    const LimitCase& c = GetParam();
    DetachedOptions options;
    options.open_files = c.open_files;
    Outcome alone = sweep_with({}, options, c.make);
#ifdef ZUNT_TESTS_SANITIZED
    // Its check of an object's type opens a pipe: out of descriptors, it
    // reports a fault that is none.
    if (alone.run.err.find("runtime error:") != std::string::npos)
        GTEST_SKIP() << "the sanitizer needs descriptors of its own, and the limit leaves it none";
#endif
    Outcome with = sweep_with(ZUNT_AT_ONCE_BINARY, options, c.make);
    expect_same(with, alone);
}

INSTANTIATE_TEST_SUITE_P(Limits, Readers,
                         testing::Values(LimitCase{"wide_at_12", wide, 12}, LimitCase{"wide_at_8", wide, 8},
                                         LimitCase{"wide_at_100", wide, 100},
                                         LimitCase{"wide_unbounded", wide, 0},
                                         LimitCase{"deep_at_72", deep, 72},
                                         LimitCase{"deep_at_150", deep, 150}),
                         [](const auto& info) { return std::string(info.param.name); });

#ifndef ZUNT_TESTS_SANITIZED
// A hundred directories as in wide(), then one of ten thousand long
// names, which the sweep needs a few megabytes to list.
void wide_then_long(TempDrive& d)
{
    for (int i = 0; i < 100; ++i) {
        std::string top = "A" + std::to_string(i);
        d.file(top + "/x.bak");
        d.file(top + "/B1/C1/z.old");
    }
    d.dir("zz");
    const std::string stem(190, 'n');
    for (int i = 0; i < 10000; ++i)
        make_file(d.at("zz/" + std::to_string(i) + stem + (i % 10 == 0 ? ".bak" : ".txt")).string());
}

// Under a limit on the address space that the sweep alone fits in, the
// readers' stacks and memory take nothing it needs.
TEST(Readers, TakeNoMemoryTheSweepNeeds)
{
    for (rlim_t mib : {16, 24, 40}) {
        SCOPED_TRACE(std::to_string(mib) + " MiB");
        DetachedOptions options;
        options.address_space = mib << 20;
        Outcome alone = sweep_with({}, options, wide_then_long);
        if (alone.run.status != 0)
            continue;  // too tight for the sweep itself here
        Outcome with = sweep_with(ZUNT_AT_ONCE_BINARY, options, wide_then_long);
        expect_same(with, alone);
    }
}
#endif

// A pipe whose ends close with it.
struct Pipe {
    int fd[2] = {-1, -1};
    Pipe()
    {
        if (::pipe(fd) != 0)
            throw std::runtime_error("pipe");
    }
    ~Pipe() { close_both(); }
    void close_both()
    {
        for (int& f : fd)
            if (f >= 0)
                ::close(f), f = -1;
    }
};

// Reads one byte from `fd`; waits 60 s at most (only to catch a hang).
char next_byte(int fd)
{
    pollfd p = {fd, POLLIN, 0};
    char c = 0;
    if (::poll(&p, 1, 60000) == 1 && ::read(fd, &c, 1) == 1)
        return c;
    return 0;
}

struct EndCase {
    const char* name;
    int sig;  // sent while the sweep is under way; 0 lets it end by itself
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class ReadersAtTheEnd : public testing::TestWithParam<EndCase> {};

// A reader's read that does not return until the process has ended: the
// program ends all the same, by itself or by the signal, and the test
// lets the read go only afterwards.
TEST_P(ReadersAtTheEnd, EndWithoutWaitingForARead)
{
    const EndCase& c = GetParam();
    TempDrive drive;
    wide(drive);
    Pipe held, hold, sweep;
    DetachedOptions options;
    options.program = ZUNT_AT_ONCE_BINARY;
    options.time_limit_s = 120;  // only to catch a hang
    options.set_env.push_back("ZUNT_TEST_HOLD_READS=" + std::to_string(held.fd[1]) + "," +
                              std::to_string(hold.fd[0]) + "," +
                              std::to_string(c.sig != 0 ? sweep.fd[0] : -1));
    testing_support::DetachedRun run(drive, options);
    ::close(held.fd[1]), held.fd[1] = -1;  // the program's copy stays
    // A reader's read is held, and (where a signal is to come) the sweep
    // is under way; in either order.
    bool reader = false, under_way = c.sig == 0;
    while (!reader || !under_way) {
        char b = next_byte(held.fd[0]);
        ASSERT_NE(b, 0) << (reader ? "the sweep never got under way" : "no reader's read was held");
        reader = reader || b == 'r';
        under_way = under_way || b == 's';
    }
    if (c.sig != 0)
        run.signal(c.sig);
    Detached r = run.finish();
    SCOPED_TRACE(r.describe());
    EXPECT_FALSE(r.killed) << "the program waited for the held read";
    if (c.sig != 0) {
        EXPECT_EQ(r.signal, c.sig);
    } else {
        EXPECT_EQ(r.status, 0);
        EXPECT_FALSE(drive.exists("A0299/B1/C1/z.old"));
    }
    hold.close_both();  // the held reads may go now
}

INSTANTIATE_TEST_SUITE_P(Ends, ReadersAtTheEnd,
                         testing::Values(EndCase{"by_itself", 0}, EndCase{"at_SIGINT", SIGINT},
                                         EndCase{"at_SIGTERM", SIGTERM}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hostile
