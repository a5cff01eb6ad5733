// Where the program's other streams go: a diagnostic on standard error
// sharing the terminal with the console, and a run with no terminal at
// all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "checks.h"
#include "program_screen.h"
#include "screen_model.h"
#include "tmux_pane.h"
#include "zunt_text.h"


namespace fs = std::filesystem;

namespace e2e {
namespace {

const std::string backslash_diagnostic =
    "zunt: C:\\a\\b: a name with a backslash cannot be entered, passed over";

struct DiagnosticCase {
    const char* label;
    bool redirect_stdout;
    bool match_before;  // a report line comes before the diagnostic
    bool sibling_before = false;  // a directory swept before it, which sorts before it
    friend void PrintTo(const DiagnosticCase& c, std::ostream* os) { *os << c.label; }
};

class Diagnostic : public ::testing::TestWithParam<std::tuple<DiagnosticCase, Size>> {};

// A directory named "a\b" is passed over with a line on standard error,
// which is the pane's terminal too. The line starts on a row of its own,
// in the terminal's own colours, and the report goes on below it as the
// console's rules say.
TEST_P(Diagnostic, StartsOnARowOfItsOwnAndTheReportGoesOnBelow)
{
    const auto& [c, size] = GetParam();
    TempDrive drive;
    if (c.match_before)
        drive.file("a.bak");
    if (c.sibling_before)
        drive.file("A/x.bak");
    drive.file("a\\b/in.bak");
    drive.file("z/z.bak");

    const bool on_screen = !c.redirect_stdout;
    ScreenModel want(size.width, size.height);
    write_banner(want, on_screen);
    if (c.match_before)
        write_report_line(want, deleted("C:\\", "a.bak"), on_screen);
    if (c.sibling_before)
        write_report_line(want, deleted("C:\\A", "x.bak"), on_screen);
    if (want.column() != 0)
        want.crlf();
    want.foreign_line(backslash_diagnostic);
    write_report_line(want, deleted("C:\\z", "z.bak"), on_screen);
    write_closing(want, true);

    Pane pane = run_zunt(drive, RunOptions().stdout_to_file(c.redirect_stdout).sized(size));
    SCOPED_TRACE(pane.dump());

    EXPECT_EQ(pane.status, 1);
    EXPECT_TRUE(shows(pane, want));
    EXPECT_FALSE(drive.exists("a.bak"));
    EXPECT_TRUE(drive.exists("a\\b/in.bak"));
    EXPECT_FALSE(drive.exists("A/x.bak"));
    EXPECT_FALSE(drive.exists("z/z.bak"));
}

INSTANTIATE_TEST_SUITE_P(
    BackslashInAName, Diagnostic,
    ::testing::Combine(
        ::testing::Values(DiagnosticCase{"StdoutOnTerminal", false, true},
                          // The diagnostic comes where the report runs on
                          // in the middle of a row.
                          DiagnosticCase{"StdoutRedirected", true, true},
                          // Before any report line the banner's last colour
                          // is still the terminal's.
                          DiagnosticCase{"FirstThingAfterTheBanner", false, false},
                          // The line comes where the sweep reaches the
                          // directory: after the one that sorts before it.
                          DiagnosticCase{"AfterTheSiblingBeforeIt", false, true, true}),
        ::testing::ValuesIn(screen_sizes)),
    [](const ::testing::TestParamInfo<std::tuple<DiagnosticCase, Size>>& info) {
        return std::string(std::get<0>(info.param).label) + "_" +
               size_name(std::get<1>(info.param));
    });

using testing_support::Detached;
using testing_support::Sink;

struct Streams {
    Sink out = Sink::file;
    Sink err = Sink::file;
};

// Runs the program with no terminal, standard output and standard error
// into files beside the drive (or where `streams` says). TERM names a
// terminal that could show colours, to show it is not what decides.
Detached run_without_terminal(const TempDrive& drive, Streams streams = {})
{
    testing_support::DetachedOptions options;
    options.out = streams.out;
    options.err = streams.err;
    options.unset_env = {"NO_COLOR", "TERM"};
    options.set_env = {"TERM=xterm-256color"};
    return testing_support::run_detached(drive, options);
}

// The lines of `text` split at LF, trailing blanks removed, without the
// empty ones at its end.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        line.erase(line.find_last_not_of(' ') + 1);
        lines.push_back(line);
    }
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

// With no terminal the console is standard error, as plain text: what an
// 80-column console shows when standard output does not reach it, row by
// row, with no escape sequence and no carriage return; standard output
// gets its line breaks alone.
TEST(NoTerminal, ConsoleTextGoesToStandardErrorAsPlainText)
{
    TempDrive drive;
    drive.file("A.BAK");
    drive.file("\x1b[31mred.tmp");
    drive.file("WORK/B.OLD");
    drive.file("keep.txt");

    ScreenModel want(80, 25);
    write_banner(want, false);
    for (const std::string& line : {deleted("C:\\", "A.BAK"),
                                    std::string("DELETED ===> C:\\\\␛[31mred.tmp"),
                                    deleted("C:\\WORK", "B.OLD")})
        write_report_line(want, line, false);
    write_closing(want, true);
    std::vector<std::string> want_lines;
    for (int r = 1; r <= want.height(); ++r)
        want_lines.push_back(want.row(r));
    while (!want_lines.empty() && want_lines.back().empty())
        want_lines.pop_back();

    Detached d = run_without_terminal(drive);

    EXPECT_EQ(d.status, 0) << d.err;
    EXPECT_EQ(d.out, "\r\n\r\n\r\n\r\n\r\n\r\n");
    EXPECT_EQ(d.err.find('\x1b'), std::string::npos) << d.err;
    EXPECT_EQ(d.err.find('\r'), std::string::npos) << d.err;
    EXPECT_EQ(lines_of(d.err), want_lines) << d.err;
    EXPECT_EQ(drive.tree(), (std::vector<std::string>{"WORK/", "keep.txt"}));
}

// The lines of `err` that are diagnostics, and the console text of the
// rest as one run: the rows a plain console wraps into joined again.
struct Split {
    std::vector<std::string> diagnostics;
    std::string console;
};

Split split_stderr(const std::string& err)
{
    Split s;
    std::istringstream in(err);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("zunt: ", 0) == 0)
            s.diagnostics.push_back(line);
        else
            s.console += line;
    }
    return s;
}

// Directories "a" and "b" of 300 matching files each, and a file to keep;
// the report lines the sweep owes them, in its order, as one run.
std::string make_six_hundred(TempDrive& drive)
{
    std::string want;
    for (const char* dir : {"a", "b"}) {
        std::vector<std::string> names;
        for (int i = 0; i < 300; ++i)
            names.push_back(std::string(dir) + std::to_string(i) + ".bak");
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            drive.file(std::string(dir) + "/" + name);
            want += deleted(std::string("C:\\") + dir, name);
        }
    }
    drive.file("keep.txt");
    return want;
}

// `got` is `want`; otherwise where they part, with a little of each.
::testing::AssertionResult same_text(const std::string& got, const std::string& want)
{
    if (got == want)
        return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at])
        ++at;
    const std::size_t from = at < 40 ? 0 : at - 40;
    return ::testing::AssertionFailure()
           << "the texts part at byte " << at << " of " << want.size() << ": got \""
           << got.substr(from, 120) << "\", wanted \"" << want.substr(from, 120) << "\"";
}

struct BrokenCase {
    const char* label;
    Sink sink;
    const char* reason;
    friend void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.label; }
};

class BrokenStdout : public ::testing::TestWithParam<BrokenCase> {};

// Standard output carries only line breaks: when it cannot be written,
// the whole drive is still swept and reported, standard error says so
// once, and the exit status is 1.
TEST_P(BrokenStdout, IsReportedOnceAndTheSweepGoesOn)
{
    const BrokenCase& c = GetParam();
    TempDrive drive;
    const std::string want = make_six_hundred(drive);

    Detached d = run_without_terminal(drive, Streams{c.sink, Sink::file});
    const Split got = split_stderr(d.err);

    EXPECT_EQ(d.status, 1) << d.err;
    EXPECT_EQ(got.diagnostics,
              std::vector<std::string>{std::string("zunt: standard output: ") + c.reason});
    const std::size_t from = got.console.find("DELETED ===> ");
    ASSERT_NE(from, std::string::npos) << d.err;
    std::string report = got.console.substr(from);
    report.erase(report.find_last_not_of(' ') + 1);
    EXPECT_TRUE(same_text(report, want.substr(0, want.find_last_not_of(' ') + 1)));
    EXPECT_EQ(drive.tree(), (std::vector<std::string>{"a/", "b/", "keep.txt"}));
}

INSTANTIATE_TEST_SUITE_P(
    Targets, BrokenStdout,
    ::testing::Values(BrokenCase{"ClosedPipe", Sink::closed_pipe, "broken pipe"},
                      BrokenCase{"FullDevice", Sink::full_device, "no space left on device"}),
    [](const ::testing::TestParamInfo<BrokenCase>& info) {
        return std::string(info.param.label);
    });

class BrokenReport : public ::testing::TestWithParam<BrokenCase> {};

// With no terminal the report goes to standard error. When that cannot
// be written, no file is removed without its report line: the program
// ends at once, with status 1.
TEST_P(BrokenReport, EndsTheSweepBeforeAnyRemoval)
{
    const BrokenCase& c = GetParam();
    TempDrive drive;
    make_six_hundred(drive);
    const std::vector<std::string> before = drive.tree();

    Detached d = run_without_terminal(drive, Streams{Sink::file, c.sink});

    EXPECT_EQ(d.status, 1);
    EXPECT_EQ(drive.tree(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, BrokenReport,
    ::testing::Values(BrokenCase{"ClosedPipe", Sink::closed_pipe, "broken pipe"},
                      BrokenCase{"FullDevice", Sink::full_device, "no space left on device"}),
    [](const ::testing::TestParamInfo<BrokenCase>& info) {
        return std::string(info.param.label);
    });

}  // namespace
}  // namespace e2e
