// System calls that fail on the real program, through strace's fault
// injection: a call interrupted by a signal that is no break, and a
// directory whose read fails part-way.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "helpers.h"

namespace hostile {
namespace {

// The program under strace, which makes `calls` fail as `inject` says
// (strace's "inject=" syntax after the calls), on the calls that reach
// `path` alone when it is not empty.
Detached run_injected(const TempDrive& box, const std::string& calls, const std::string& inject,
                      const std::string& path = {})
{
    DetachedOptions options;
    options.time_limit_s = 30;
    options.wrapper = {testing_support::strace_binary(), "-qq", "-o", "/dev/null",
                       "-e", "trace=" + calls, "-e", "inject=" + calls + ":" + inject};
    if (!path.empty())
        options.wrapper.insert(options.wrapper.end(), {"-P", path});
    return run_detached(box, options);
}

struct Interruption {
    const char* label;
    const char* calls;
    const char* when;
    friend void PrintTo(const Interruption& c, std::ostream* os) { *os << c.label; }
};

class Interrupted : public testing::TestWithParam<Interruption> {};

// Without SA_RESTART on the break handlers, and through NFS or FUSE, a
// signal can interrupt these; taken for failures, they left directories
// unread or passed over and files not removed.
TEST_P(Interrupted, ACallInterruptedWithNoBreakIsMadeAgain)
{
    if (testing_support::strace_binary().empty())
        GTEST_SKIP() << "needs strace (Debian's strace) and the right to trace";
    const Interruption& c = GetParam();
    TempDrive box;
    make_file(box.at("a.bak"));
    make_dir(box.at("A/B"));
    make_file(box.at("A/b.tmp"));
    make_file(box.at("A/B/c.old"));
    make_file(box.at("keep.txt"));

    Detached r = run_injected(box, c.calls, std::string("error=EINTR:when=") + c.when);
    SCOPED_TRACE(r.describe());

    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(diagnostics(r.err), std::vector<std::string>{});
    EXPECT_EQ(reports(r.err), (std::vector<std::string>{"DELETED ===> C:\\\\a.bak",
                                                         "DELETED ===> C:\\A\\b.tmp",
                                                         "DELETED ===> C:\\A\\B\\c.old"}));
    EXPECT_EQ(box.tree(), (std::vector<std::string>{"A/", "A/B/", "keep.txt"}));
}

INSTANTIATE_TEST_SUITE_P(
    Calls, Interrupted,
    testing::Values(Interruption{"ReadingADirectory", "getdents64", "1..3"},
                    Interruption{"OpeningADirectory", "openat,openat2", "1..4"},
                    Interruption{"RemovingAFile", "unlinkat", "1..2"}),
    [](const testing::TestParamInfo<Interruption>& info) { return std::string(info.param.label); });

// A break that interrupts a call is no reason to make it again: a call
// that would block again (a hung NFS server) would keep the program from
// its next safe point, where the sweep stops, removing nothing more.
TEST(Interrupted, ACallInterruptedByABreakStopsTheSweep)
{
    if (testing_support::strace_binary().empty())
        GTEST_SKIP() << "needs strace (Debian's strace) and the right to trace";
    TempDrive box;
    make_file(box.at("a.bak"));
    make_dir(box.at("A"));
    make_file(box.at("A/b.tmp"));

    // From the read of the root's end on, every read fails so, with
    // SIGINT delivered to it: made again, it would fail for ever.
    Detached r = run_injected(box, "getdents64", "error=EINTR:signal=SIGINT:when=2+");
    SCOPED_TRACE(r.describe());

    ASSERT_FALSE(r.killed) << "the interrupted read was made again and again";
    EXPECT_EQ(r.shell_status(), 128 + SIGINT);
    EXPECT_EQ(reports(r.err), std::vector<std::string>{});
    EXPECT_EQ(box.tree(), (std::vector<std::string>{"A/", "A/b.tmp", "a.bak"}));
}

struct FailedRead {
    const char* label;
    const char* when;        // which of the directory's reads fails
    const char* diagnostic;  // after "zunt: C:\W: "
    bool some_removed;
    friend void PrintTo(const FailedRead& c, std::ostream* os) { *os << c.label; }
};

class ReadFails : public testing::TestWithParam<FailedRead> {};

// The host keeps what a failed read read before: that part is swept,
// and the line says so, instead of "cannot be read" over removals.
TEST_P(ReadFails, WhatWasReadIsSweptAndTheLineSaysHowMuch)
{
    if (testing_support::strace_binary().empty())
        GTEST_SKIP() << "needs strace (Debian's strace) and the right to trace";
    const FailedRead& c = GetParam();
    TempDrive box;
    // Three thousand entries take several reads of 32 KiB.
    constexpr int files = 3000;
    make_dir(box.at("W"));
    for (int i = 0; i < files; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "m%04d.bak", i);
        make_file(box.at(std::string("W/") + name));
    }
    make_dir(box.at("Z"));
    make_file(box.at("Z/z.tmp"));

    Detached r = run_injected(box, "getdents64", std::string("error=EIO:when=") + c.when,
                              box.at("W").string());
    SCOPED_TRACE(r.describe());

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(diagnostics(r.err), std::vector<std::string>{"zunt: C:\\W: " + std::string(c.diagnostic)});
    EXPECT_FALSE(box.exists("Z/z.tmp")) << "the sweep goes on after the directory";
    std::size_t left = 0;
    std::size_t reported = 0;
    std::vector<std::string> lines = reports(r.err);
    for (int i = 0; i < files; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "m%04d.bak", i);
        bool there = box.exists(std::string("W/") + name);
        bool told = std::count(lines.begin(), lines.end(), "DELETED ===> C:\\W\\" + std::string(name)) == 1;
        EXPECT_NE(there, told) << name << (there ? " is reported removed" : " was removed without its line");
        left += there;
        reported += told;
    }
    if (c.some_removed) {
        EXPECT_GT(reported, 0u);
        EXPECT_GT(left, 0u) << "nothing after the failed read can have been found";
    } else {
        EXPECT_EQ(reported, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Reads, ReadFails,
    testing::Values(FailedRead{"AtOnce", "1", "cannot be read: input/output error", false},
                    FailedRead{"PartWay", "3", "read only in part: input/output error", true}),
    [](const testing::TestParamInfo<FailedRead>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace hostile
