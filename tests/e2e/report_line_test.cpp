// Each report line is handed to its channel as soon as its file's
// removal has its outcome, before the sweep goes on: killed at any
// instant, or with the channel failing at any write, at most the file
// removed last lacks its line, and nothing is removed after a write
// that failed. The program runs with no terminal, so the report goes
// to standard error.
#include <gtest/gtest.h>

#include <csignal>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "held_run.h"
#include "tmux_pane.h"
#include "zunt_text.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

using testing_support::DetachedOptions;
using testing_support::DetachedRun;
using testing_support::Sink;

// Names of twelve characters fill the line's name field: a line's text
// ends with its name, so a line cut short is told from a whole one.
std::string name_of(int i)
{
    std::string digits = std::to_string(1000 + i);
    return "file" + digits + ".bak";
}

// The report lines of `run`, in order, without the blanks at their ends.
std::vector<std::string> lines_in(const std::string& run)
{
    const std::string mark = "DELETED ===> ";
    std::vector<std::string> lines;
    for (std::size_t at = run.find(mark); at != std::string::npos;) {
        std::size_t next = run.find(mark, at + mark.size());
        std::string line = run.substr(at, next == std::string::npos ? next : next - at);
        line.erase(line.find_last_not_of(" \r") + 1);
        lines.push_back(line);
        at = next;
    }
    return lines;
}

// Whether the file a report line names is still on the drive.
bool still_there(const TempDrive& drive, const std::string& line)
{
    std::string rel = line.substr(line.find("C:\\") + 3);
    for (char& c : rel)
        if (c == '\\')
            c = '/';
    return drive.exists(rel);
}

// Whether the process `pid` is inside getdents64 on a handle of `dir`.
bool reading(pid_t pid, const fs::path& dir)
{
    std::istringstream call(testing_support::read_file("/proc/" + std::to_string(pid) + "/syscall"));
    long number = -1;
    std::string fd;
    if (!(call >> number >> fd) || number != SYS_getdents64)
        return false;
    std::error_code ec;
    fs::path target = fs::read_symlink(
        "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(std::stol(fd, nullptr, 16)), ec);
    return !ec && target == dir;
}

struct KillCase {
    const char* label;
    Sink out;
    friend void PrintTo(const KillCase& c, std::ostream* os) { *os << c.label; }
};

class KilledWhileReading : public ::testing::TestWithParam<KillCase> {};

// The sweep removes five files in a/, then reads b/, held up there; a
// kill then finds every removed file's line written whole, with its
// line break where standard output shares standard error's file.
TEST_P(KilledWhileReading, TheNextDirectoryLosesNoLine)
{
    if (!strace_works())
        GTEST_SKIP() << "needs strace (Debian's strace) and the right to trace";
    constexpr int files = 5;
    TempDrive drive;
    for (int i = 0; i < files; ++i)
        drive.file("a/" + name_of(i));
    drive.file("b/keep.txt");

    DetachedOptions options;
    options.out = GetParam().out;
    options.wrapper = {testing_support::strace_binary(), "-qq", "-o", "/dev/null", "-e",
                       "trace=getdents64", "-e", "inject=getdents64:delay_exit=20000000", "-P",
                       fs::canonical(drive.root() / "b").string()};
    DetachedRun run(drive, options);
    const pid_t program = run.program();
    const fs::path b = fs::canonical(drive.root() / "b");
    wait_until("the sweep reads b", [&] { return reading(program, b); });
    run.kill_all();
    const testing_support::Detached d = run.finish();
    EXPECT_EQ(d.shell_status(), 128 + SIGKILL) << d.describe();

    for (int i = 0; i < files; ++i) {
        const std::string line = deleted("C:\\a", name_of(i));
        EXPECT_FALSE(drive.exists("a/" + name_of(i)));
        EXPECT_NE(report_of(d.err).find(line), std::string::npos) << line << "\n" << d.err;
        if (GetParam().out == Sink::same_as_err) {
            EXPECT_NE(d.err.find(line + "\r\n"), std::string::npos) << line << "\n" << d.err;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, KilledWhileReading,
    ::testing::Values(KillCase{"StdoutElsewhere", Sink::file},
                      KillCase{"StdoutWithStderr", Sink::same_as_err}),
    [](const ::testing::TestParamInfo<KillCase>& info) { return std::string(info.param.label); });

// What a run that ended on a failed write of its report leaves: every
// line written whole names a removed file; the files removed are those
// lines' files and at most one more, the one whose line the failed
// write held; and that is the whole sweep up to there.
void expect_at_most_the_last_unreported(const TempDrive& drive, const testing_support::Detached& d,
                                        const std::vector<std::string>& sweep_order)
{
    EXPECT_EQ(d.status, 1) << d.describe();
    const std::string run = report_of(d.err);
    std::size_t whole = 0;
    while (whole < sweep_order.size() && run.find(sweep_order[whole]) != std::string::npos)
        ++whole;
    std::size_t removed = 0;
    for (const std::string& line : sweep_order)
        removed += still_there(drive, line) ? 0 : 1;
    EXPECT_GE(removed, whole) << d.describe();
    EXPECT_LE(removed, whole + 1) << d.describe();
    for (std::size_t i = 0; i < sweep_order.size(); ++i)
        EXPECT_EQ(still_there(drive, sweep_order[i]), i >= removed)
            << sweep_order[i] << "\n" << d.describe();
}

// Standard error in a file that may grow no more than 4 KiB (with
// SIGXFSZ ignored, a write past it fails with EFBIG).
TEST(AFullStandardError, LeavesAtMostTheLastRemovedFileUnreported)
{
    constexpr int files = 300;
    TempDrive drive;
    std::vector<std::string> order;
    for (int i = 0; i < files; ++i) {
        drive.file("a/" + name_of(i));
        order.push_back(deleted("C:\\a", name_of(i)));
    }
    DetachedOptions options;
    options.file_size = 4096;
    options.ignored = {SIGXFSZ};
    const testing_support::Detached d = testing_support::run_detached(drive, options);
    EXPECT_EQ(d.err.size(), 4096u);
    expect_at_most_the_last_unreported(drive, d, order);
}

// Every write of the report, in turn, fails (ENOSPC) on a small tree.
TEST(AFailedReportWrite, AtEachWriteLeavesAtMostTheLastRemovedFileUnreported)
{
    if (!strace_works())
        GTEST_SKIP() << "needs strace (Debian's strace) and the right to trace";
    auto make_tree = [](TempDrive& drive) {
        for (const char* rel : {"a/file1001.bak", "a/file1002.tmp", "a/x/file1003.old",
                                "b/file1004.cps", "file1005.$$$", "keep.txt"})
            drive.file(rel);
    };
    std::vector<std::string> order;
    {
        TempDrive drive;
        make_tree(drive);
        const testing_support::Detached d = testing_support::run_detached(drive);
        ASSERT_EQ(d.status, 0) << d.describe();
        order = lines_in(report_of(d.err));
        ASSERT_EQ(order.size(), 5u) << d.describe();
    }
    int faults = 0;
    for (int n = 1; n < 50; ++n) {
        SCOPED_TRACE("write " + std::to_string(n) + " fails");
        TempDrive drive;
        make_tree(drive);
        DetachedOptions options;
        options.wrapper = {testing_support::strace_binary(), "-qq", "-o", "/dev/null", "-e",
                           "trace=write", "-e", "inject=write:error=ENOSPC:when=" + std::to_string(n),
                           "-P", (drive.base() / "stderr").string()};
        const testing_support::Detached d = testing_support::run_detached(drive, options);
        if (d.status == 0)  // the sweep had fewer writes
            break;
        ++faults;
        expect_at_most_the_last_unreported(drive, d, order);
    }
    EXPECT_GE(faults, 5);  // at least one write per report line
}

}  // namespace
}  // namespace e2e
