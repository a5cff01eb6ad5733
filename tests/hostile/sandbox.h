// A throw-away drive for the hostile-tree tests and a way to run the real
// program on it without a terminal.
//
// Every Sandbox is a fresh directory made with mkdtemp: its "C" folder is
// the root of drive C:, its "outside" folder lies beside the drive and
// must never be touched by a sweep, and the program's standard output and
// standard error go to files next to them. run_zunt() refuses to start
// the program anywhere but on such a drive.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/types.h>
#include <vector>

#include "files.h"

namespace hostile {

class Sandbox {
public:
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    const std::string& base() const { return base_; }
    std::string drive() const { return base_ + "/C"; }
    std::string outside() const { return base_ + "/outside"; }
    // A host path below the drive's root.
    std::string at(std::string_view rel) const { return drive() + "/" + std::string(rel); }

private:
    std::string base_;
};

struct RunOptions {
    std::string cwd;        // working directory, relative to the drive's root
    int cwd_fd = -1;        // or a handle of it, for one too deep for a path
    rlim_t open_files = 0;  // soft RLIMIT_NOFILE for the program; 0 leaves it
    bool as_nobody = false; // run a copy of the program as user nobody (the test must be root)
    int time_limit_s = 120; // the program is killed after this long
    // Run it under valgrind's memcheck, where the build has it (not under
    // the sanitizers); any error it finds makes the exit status 99.
    bool memcheck = false;
};

// Whether run_zunt can honour RunOptions::memcheck in this build.
bool memcheck_available();

struct RunResult {
    int status = -1;        // exit status, or -1 when it did not exit
    int signal = 0;         // the signal that ended it, if any
    bool killed = false;    // it ran past its time limit
    std::string out;        // standard output
    std::string err;        // standard error (the console text, then diagnostics)
    long max_rss_kb = 0;    // its peak resident set, from wait4
    std::string describe() const;  // everything above, for a failure message
};

// Runs the program in a new session with standard input from /dev/null,
// ZUNT_DRIVE_C set to the sandbox's drive (and no other drive), and its
// working directory inside the drive.
RunResult run_zunt(const Sandbox& box, const RunOptions& options = {});

// The diagnostics on standard error: its lines that begin with "zunt: ",
// whole, without their line feed.
std::vector<std::string> diagnostics(const std::string& err);

// The diagnostics that hold `needle`.
std::vector<std::string> diagnostics_with(const std::string& err, std::string_view needle);

// The console text on standard error as one run: every other line joined
// without the line feeds of the 80-column rows it was wrapped into.
std::string console_text(const std::string& err);

// How often `needle` occurs in `text`.
std::size_t occurrences(std::string_view text, std::string_view needle);

// The report lines in the console text, in order, each from its
// "DELETED ===> " or "NOT DELETED ===> " up to the next one, blanks at its
// end removed.
std::vector<std::string> reports(const std::string& err);

// How many files the console text reports as deleted, and as not deleted.
std::size_t deleted_count(const std::string& err);
std::size_t not_deleted_count(const std::string& err);

// Whether standard output holds nothing but CR LF pairs.
bool only_line_breaks(const std::string& out);

// ----- Files, made and looked at without following links ---------------
// (tests/support/posix/files.h)

using testing_support::exists;
using testing_support::make_dir;
using testing_support::make_file;
using testing_support::make_symlink;

std::string read_file(const std::string& path);

// Every entry below `dir`, relative path -> kind, mode and content (a
// link's target), so two snapshots show any change to the tree.
using Snapshot = std::map<std::string, std::string>;
Snapshot snapshot(const std::string& dir);

// Makes `dir` hold a tree of matching and other files for a sweep to be
// tempted by.
void fill_with_bait(const std::string& dir);

using testing_support::remove_tree;
using testing_support::remove_tree_at;

// Whether a user who is neither the owner nor in the group may reach
// `path`: every directory on the way lets others search it.
bool reachable_by_others(const std::string& path);

// Whether the test may mount filesystems and change user (it runs as root).
bool running_as_root();

}  // namespace hostile
