// Breaks at the instants that matter, with no terminal: the program runs
// under strace, whose delay injection holds it up after a chosen system
// call, so that the signal comes while a file has just been removed and
// its line is not yet written, or while the line of the last removal is
// being written and the next removal has not begun.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "held_run.h"
#include "tmux_pane.h"
#include "zunt_text.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

constexpr int files = 20;

// "a/f10.bak" to "a/f29.bak": names of one length, so that the sweep's
// order is theirs.
std::string name_of(int i) { return "f" + std::to_string(10 + i) + ".bak"; }

int gone(const TempDrive& drive)
{
    int n = 0;
    for (int i = 0; i < files; ++i)
        n += drive.exists("a/" + name_of(i)) ? 0 : 1;
    return n;
}

// The report lines of the first `n` files, as one run.
std::string lines_of_first(int n)
{
    std::string want;
    for (int i = 0; i < n; ++i)
        want += deleted("C:\\a", name_of(i));
    return want;
}

// How the program is held up: for a second after the `from`th call of
// `call` (counting only the writes to standard error, for "write"), and
// after every later one unless `once`.
struct Hold {
    const char* call;
    int from;
    bool once = false;
    bool stdout_full = false;  // standard output to /dev/full, not a file
    int ignored = 0;           // a signal ignored from the start, or 0
};

// The program under strace, with no terminal, from the drive's root with
// it as C:, held up as `hold` says.
class Held : public testing_support::DetachedRun {
public:
    Held(const TempDrive& drive, const Hold& hold)
        : DetachedRun(drive, options_for(drive, hold))
    {
    }

    // Its exit status, or 128 + the signal that ended it (strace ends the
    // same way).
    int finish() { return DetachedRun::finish().shell_status(); }

private:
    static testing_support::DetachedOptions options_for(const TempDrive& drive, const Hold& hold)
    {
        testing_support::DetachedOptions o;
        if (hold.stdout_full)
            o.out = testing_support::Sink::full_device;
        if (hold.ignored != 0)
            o.ignored.push_back(hold.ignored);
        o.wrapper = {testing_support::strace_binary(), "-qq", "-o", "/dev/null",
                     std::string("-e"), std::string("trace=") + hold.call, "-e",
                     std::string("inject=") + hold.call + ":delay_exit=1000000:when=" +
                         std::to_string(hold.from) + (hold.once ? "" : "+")};
        // Writes are told apart by where they go: other threads and other
        // files have writes of their own.
        if (std::strcmp(hold.call, "write") == 0)
            o.wrapper.insert(o.wrapper.end(), {"-P", (drive.base() / "stderr").string()});
        return o;
    }
};

enum class Instant {
    after_a_removal,       // the file is gone, its line not yet written
    before_a_removal,      // the last line is being written, the next removal not begun
};

struct BreakCase {
    const char* label;
    int sig;
    Instant instant;
    friend void PrintTo(const BreakCase& c, std::ostream* os) { *os << c.label; }
};

class HeldBreak : public ::testing::TestWithParam<BreakCase> {};

// Whatever the instant, the report holds one line for each file removed
// and for nothing else, nothing is removed after the break, and the
// program ends by the signal.
TEST_P(HeldBreak, TheReportHoldsEveryRemovalAndNothingMoreIsRemoved)
{
    const BreakCase& c = GetParam();
    if (!strace_works())
        GTEST_SKIP() << "needs strace (Debian's strace) and the right to trace";
    TempDrive drive;
    for (int i = 0; i < files; ++i)
        drive.file("a/" + name_of(i));
    constexpr int k = 5;

    int removed;
    if (c.instant == Instant::after_a_removal) {
        Held run(drive, Hold{"unlinkat", k});
        wait_until("the file is removed", [&] { return gone(drive) == k; });
        run.signal(c.sig);
        EXPECT_EQ(run.finish(), 128 + c.sig);
        removed = k;
    } else {
        // Each row of text goes out at its line break: the banner's two,
        // then one per report line; the kth write holds the line of the
        // (k-2)th file.
        constexpr int banner_writes = 2;
        Held run(drive, Hold{"write", k, true});
        const std::string last = lines_of_first(k - banner_writes);
        wait_until("the line is written",
                   [&] { return report_of(run.err()).find(last) != std::string::npos; });
        run.signal(c.sig);
        EXPECT_EQ(run.finish(), 128 + c.sig);
        removed = k - banner_writes;
    }

    EXPECT_EQ(gone(drive), removed);
    const std::string report = report_of(testing_support::read_file(drive.base() / "stderr"));
    const std::size_t from = report.find("DELETED ===> ");
    ASSERT_NE(from, std::string::npos) << report;
    std::string lines = report.substr(from);
    lines.erase(lines.find_last_not_of(' ') + 1);
    std::string want = lines_of_first(removed);
    want.erase(want.find_last_not_of(' ') + 1);
    EXPECT_EQ(lines, want);
}

INSTANTIATE_TEST_SUITE_P(
    Instants, HeldBreak,
    ::testing::Values(BreakCase{"SIGINTAfterARemoval", SIGINT, Instant::after_a_removal},
                      BreakCase{"SIGTERMAfterARemoval", SIGTERM, Instant::after_a_removal},
                      BreakCase{"SIGHUPAfterARemoval", SIGHUP, Instant::after_a_removal},
                      BreakCase{"SIGINTBeforeARemoval", SIGINT, Instant::before_a_removal},
                      BreakCase{"SIGTERMBeforeARemoval", SIGTERM, Instant::before_a_removal},
                      BreakCase{"SIGHUPBeforeARemoval", SIGHUP, Instant::before_a_removal}),
    [](const ::testing::TestParamInfo<BreakCase>& info) {
        return std::string(info.param.label);
    });

// A break outranks a failure that calls for status 1: with standard
// output full, the program still ends by the signal.
TEST(HeldBreakWithAFullOutput, EndsByTheSignal)
{
    if (!strace_works())
        GTEST_SKIP() << "needs strace (Debian's strace) and the right to trace";
    TempDrive drive;
    for (int i = 0; i < files; ++i)
        drive.file("a/" + name_of(i));
    constexpr int k = 5;

    Held run(drive, Hold{"unlinkat", k, false, true});
    wait_until("the file is removed", [&] { return gone(drive) == k; });
    run.signal(SIGTERM);
    EXPECT_EQ(run.finish(), 128 + SIGTERM);
    EXPECT_EQ(gone(drive), k);
    EXPECT_NE(run.err().find("zunt: standard output: no space left on device"), std::string::npos)
        << run.err();
}

// A break signal ignored when the program starts (as under nohup) stays
// ignored: the sweep goes on to its end.
TEST(HeldBreakIgnoredFromTheStart, LeavesTheSweepToFinish)
{
    if (!strace_works())
        GTEST_SKIP() << "needs strace (Debian's strace) and the right to trace";
    TempDrive drive;
    for (int i = 0; i < files; ++i)
        drive.file("a/" + name_of(i));
    constexpr int k = 5;

    Held run(drive, Hold{"unlinkat", k, true, false, SIGHUP});
    wait_until("the file is removed", [&] { return gone(drive) == k; });
    run.signal(SIGHUP);
    EXPECT_EQ(run.finish(), 0);
    EXPECT_EQ(gone(drive), files);
    std::string want = lines_of_first(files);
    want.erase(want.find_last_not_of(' ') + 1);
    EXPECT_NE(report_of(run.err()).find(want), std::string::npos) << run.err();
}

// Killed outright while a file is being removed, the program loses at
// most that file's line: every earlier one has reached standard error.
TEST(Killed, LosesAtMostTheLineOfTheFileBeingRemoved)
{
    if (!strace_works())
        GTEST_SKIP() << "needs strace (Debian's strace) and the right to trace";
    TempDrive drive;
    for (int i = 0; i < files; ++i)
        drive.file("a/" + name_of(i));
    constexpr int k = 5;

    Held run(drive, Hold{"unlinkat", k});
    wait_until("the file is removed", [&] { return gone(drive) == k; });
    run.signal(SIGKILL);
    EXPECT_EQ(run.finish(), 128 + SIGKILL);

    EXPECT_EQ(gone(drive), k);
    const std::string report = report_of(testing_support::read_file(drive.base() / "stderr"));
    EXPECT_NE(report.find(lines_of_first(k - 1)), std::string::npos) << report;
}

}  // namespace
}  // namespace e2e
