// A sweep acted on while it runs: broken off by a signal, or its window
// resized. The program is stopped (SIGSTOP) or held up where the test
// needs it, so that what happens does not depend on how fast it runs.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "checks.h"
#include "program_screen.h"
#include "tmux_pane.h"
#include "zunt_text.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

constexpr int bulk_dirs = 4;
constexpr int files_per_dir = 5000;

// bulk_dirs directories "a0", "a1"... under the root, each holding
// files_per_dir matching files: a sweep long enough to act on.
void make_bulk(TempDrive& drive)
{
    for (int d = 0; d < bulk_dirs; ++d) {
        const fs::path dir = drive.dir("a" + std::to_string(d));
        for (int i = 0; i < files_per_dir; ++i) {
            const fs::path f = dir / ("f" + std::to_string(100000 + i) + ".bak");
            int fd = ::open(f.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd < 0)
                throw std::runtime_error("cannot create " + f.string() + ": " +
                                         std::strerror(errno));
            ::close(fd);
        }
    }
}

// How many of the bulk files are left.
int bulk_left(const TempDrive& drive)
{
    int n = 0;
    for (int d = 0; d < bulk_dirs; ++d)
        for (const auto& e : fs::directory_iterator(drive.root() / ("a" + std::to_string(d))))
            n += e.is_regular_file() ? 1 : 0;
    return n;
}

// The row showing `text`, counted from 1, or 0.
int row_showing(const Pane& pane, const std::string& text)
{
    for (int r = 1; r <= pane.height; ++r)
        if (pane.row(r).find(text) != std::string::npos)
            return r;
    return 0;
}

struct BreakCase {
    const char* label;
    const char* keys;  // typed at the pane, or nullptr to send `sig` to the program
    int sig;
    int status;        // as the shell reports it
    friend void PrintTo(const BreakCase& c, std::ostream* os) { *os << c.label; }
};

const BreakCase break_cases[] = {
    {"CtrlC", "C-c", SIGINT, 130},
    {"SIGTERM", nullptr, SIGTERM, 143},
    {"SIGHUP", nullptr, SIGHUP, 129},
};

void deliver(LiveRun& run, const BreakCase& c)
{
    if (c.keys != nullptr)
        run.send_keys(c.keys);
    else
        run.signal(c.sig);
}

// What the shell prints after the program.
const std::string marker = "AFTER-THE-BREAK";

// The shell's text after the program is in the terminal's own colours.
::testing::AssertionResult marker_in_own_colours(const Pane& pane)
{
    const int r = row_showing(pane, marker);
    if (r == 0)
        return ::testing::AssertionFailure() << "the shell's text is not shown";
    const int from = static_cast<int>(pane.row(r).find(marker)) + 1;
    return shown_in(pane, r, from, from + static_cast<int>(marker.size()) - 1, 0);
}

class Break : public ::testing::TestWithParam<BreakCase> {};

// Broken off while report lines scroll by: the program is stopped, gets
// the signal, and is let go.
TEST_P(Break, WhileReportingEndsTheProgram)
{
    const BreakCase& c = GetParam();
    TempDrive drive;
    make_bulk(drive);

    LiveRun run(drive, RunOptions().then_printing(marker));
    run.wait_for_text("DELETED ===> C:\\a0\\");
    run.stop();
    const int left = bulk_left(drive);
    ASSERT_GT(left, 0) << "the sweep ended before it could be stopped";
    deliver(run, c);
    run.wait_until_pending(c.sig);
    run.resume();
    Pane pane = run.finish();
    SCOPED_TRACE(pane.dump());

    EXPECT_EQ(pane.status, c.status);
    EXPECT_GT(bulk_left(drive), 0);
    EXPECT_EQ(row_showing(pane, std::string(nothing_deleted)), 0);
    EXPECT_TRUE(marker_in_own_colours(pane)) << pane.escaped;
}

// Broken off before any report line, while the terminal still shows the
// banner's last colour: a diagnostic (for a directory whose name holds a
// backslash) is due, and standard error is a FIFO that is full, so the
// program is held up in the middle of the sweep until the signal comes.
TEST_P(Break, BeforeAnyReportLinePutsTheTerminalsColoursBack)
{
    const BreakCase& c = GetParam();
    TempDrive drive;
    drive.file("a\\b/in.bak");
    drive.file("z/z.bak");  // met only after the diagnostic
    const fs::path fifo = drive.base() / "stderr";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    const std::string chunk(4096, 'x');
    while (::write(fd, chunk.data(), chunk.size()) > 0) {
    }
    ASSERT_EQ(errno, EAGAIN);
    while (::write(fd, chunk.data(), 1) > 0) {
    }

    LiveRun run(drive, RunOptions().then_printing(marker).stderr_to(fifo));
    run.wait_for_text(attribution());
    deliver(run, c);
    Pane pane = run.finish();
    ::close(fd);
    SCOPED_TRACE(pane.dump());

    EXPECT_EQ(pane.status, c.status);
    EXPECT_TRUE(drive.exists("z/z.bak"));
    EXPECT_EQ(row_showing(pane, std::string(nothing_deleted)), 0);
    EXPECT_TRUE(marker_in_own_colours(pane)) << pane.escaped;
}

INSTANTIATE_TEST_SUITE_P(Signals, Break, ::testing::ValuesIn(break_cases),
                         [](const ::testing::TestParamInfo<BreakCase>& info) {
                             return std::string(info.param.label);
                         });

struct ResizeCase {
    const char* label;
    Size from, to;
    friend void PrintTo(const ResizeCase& c, std::ostream* os) { *os << c.label; }
};

class Resize : public ::testing::TestWithParam<ResizeCase> {};

// The window changes size while the program is stopped in the middle of
// the sweep; the lines it writes after that are laid out for the new
// width: one exactly as wide is followed by an empty row, a wider one
// wraps at the new edge and not at the old.
TEST_P(Resize, LinesAfterAResizeFollowTheNewWidth)
{
    const ResizeCase& c = GetParam();
    const int w = c.to.width;
    TempDrive drive;
    make_bulk(drive);
    const std::string name = "ABCDEFGH.BAK";  // fills the 12 columns
    // A line takes 29 columns more than its directory's name; these sort
    // after the bulk.
    const std::string exact_dir = "z1" + std::string(static_cast<std::size_t>(w - 31), 'E');
    const std::string long_dir = "z2" + std::string(static_cast<std::size_t>(w - 21), 'L');
    const std::string short_dir = "z3";
    for (const std::string& d : {exact_dir, long_dir, short_dir})
        drive.file(d + "/" + name);
    const std::string line_exact = deleted("C:\\" + exact_dir, name);
    const std::string line_long = deleted("C:\\" + long_dir, name);
    ASSERT_EQ(static_cast<int>(line_exact.size()), w);
    ASSERT_EQ(static_cast<int>(line_long.size()), w + 10);

    LiveRun run(drive, RunOptions().sized(c.from));
    run.wait_for_text("DELETED ===> C:\\a0\\");
    run.stop();
    ASSERT_GT(bulk_left(drive), 0) << "the sweep ended before it could be stopped";
    run.resize(c.to.width, c.to.height);
    run.resume();
    Pane pane = run.finish();
    SCOPED_TRACE(pane.dump());

    EXPECT_EQ(pane.status, 0);
    ASSERT_EQ(pane.width, w);
    const int r = row_showing(pane, "DELETED ===> C:\\z1");
    ASSERT_GT(r, 0);
    ASSERT_LE(r + 4, pane.height);
    EXPECT_EQ(pane.row(r), line_exact);
    EXPECT_EQ(pane.row(r + 1), "");
    EXPECT_EQ(pane.row(r + 2), line_long.substr(0, static_cast<std::size_t>(w)));
    EXPECT_EQ(pane.row(r + 3), line_long.substr(static_cast<std::size_t>(w)));
    EXPECT_EQ(pane.row(r + 4), deleted_trimmed("C:\\" + short_dir, name));
    EXPECT_EQ(bulk_left(drive), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, Resize,
    ::testing::Values(ResizeCase{"Widened60To132", {60, 20}, {132, 40}},
                      ResizeCase{"Narrowed132To60", {132, 40}, {60, 20}}),
    [](const ::testing::TestParamInfo<ResizeCase>& info) {
        return std::string(info.param.label);
    });

}  // namespace
}  // namespace e2e
