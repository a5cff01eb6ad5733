// A throw-away drive for one test of the real program, and a way to run
// the program on it without a terminal.
//
// Every TempDrive is a fresh directory (mkdtemp) whose "C" folder is the
// root of drive C:, next to an "outside" folder that is not on the drive
// and that a sweep must never touch. Beside them lie the test's own files
// (the program's redirected streams, a tmux socket), which the sweep
// never sees. run_detached() refuses to start the program anywhere but on
// such a drive.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/types.h>
#include <vector>

#include "files.h"

namespace testing_support {

class TempDrive {
public:
    TempDrive();
    ~TempDrive();
    TempDrive(const TempDrive&) = delete;
    TempDrive& operator=(const TempDrive&) = delete;

    // The directory holding everything of this test; every directory on
    // the way to it is real (no symbolic link), and others may enter it.
    const std::filesystem::path& base() const { return base_; }
    // The host directory that is C:\.
    std::filesystem::path root() const { return base_ / "C"; }
    // A host directory beside the drive, not reachable from its root.
    std::filesystem::path outside() const { return base_ / "outside"; }
    // The host path of `rel`, relative to the root.
    std::filesystem::path at(std::string_view rel) const { return root() / rel; }

    // `rel` is relative to the root; missing parent directories are made.
    // Returns the host path.
    std::filesystem::path file(std::string_view rel, mode_t mode = 0644,
                               std::string_view content = "x");
    std::filesystem::path dir(std::string_view rel, mode_t mode = 0755);
    std::filesystem::path symlink(std::string_view rel, const std::filesystem::path& target);
    std::filesystem::path fifo(std::string_view rel);

    // The same, under outside().
    std::filesystem::path outside_file(std::string_view rel);
    std::filesystem::path outside_dir(std::string_view rel);

    // Whether `rel` (relative to the root) exists, without following a
    // final symbolic link.
    bool exists(std::string_view rel) const;

    // Every entry below the root, relative and sorted, directories with
    // a trailing "/".
    std::vector<std::string> tree() const;

private:
    std::filesystem::path base_;
};

// Where the program's standard output or standard error goes: a file
// beside the drive (base()/"stdout", base()/"stderr"), a device that is
// always full, a pipe whose reader has gone, or (for standard output)
// the very file standard error goes to, as after "2>&1".
enum class Sink { file, full_device, closed_pipe, same_as_err };

struct DetachedOptions {
    std::string cwd;                   // working directory, relative to the root
    int cwd_fd = -1;                   // or a handle of it, for one too deep for a path
    Sink out = Sink::file;
    Sink err = Sink::file;
    std::vector<std::string> set_env;  // NAME=value, for the program only
    std::vector<std::string> unset_env;// names removed from its environment
    // A command the program runs under (strace and its arguments); the
    // program's path follows them.
    std::vector<std::string> wrapper;
    std::vector<int> ignored;          // signals ignored from the start
    std::string program;               // a test build of the program; empty for the one under test
    rlim_t open_files = 0;             // soft RLIMIT_NOFILE; 0 leaves it
    rlim_t address_space = 0;          // soft and hard RLIMIT_AS in bytes; 0 leaves it
    rlim_t file_size = 0;              // soft and hard RLIMIT_FSIZE in bytes; 0 leaves it
    rlim_t stack_size = 0;             // soft RLIMIT_STACK in bytes; 0 leaves it
    bool as_nobody = false;            // a copy of the program run as user nobody (needs root)
    // Run it under valgrind's memcheck, where the build has it (not under
    // the sanitizers); any error it finds makes the exit status 99.
    bool memcheck = false;
    int time_limit_s = 120;            // the program is killed after this long
};

// Whether run_detached can honour DetachedOptions::memcheck in this build.
bool memcheck_available();

// strace, for a wrapper that holds the program up at a chosen system
// call or makes one fail; empty where it is missing or cannot trace
// (where ptrace is forbidden).
const std::string& strace_binary();

struct Detached {
    int status = -1;        // exit status, or -1 when it did not exit
    int signal = 0;         // the signal that ended it, if any
    bool killed = false;    // it ran past its time limit
    std::string out;        // standard output, when it went to its file
    std::string err;        // standard error (the console text, then diagnostics)
    long max_rss_kb = 0;    // its peak resident set, from wait4
    // The status as a shell gives it: 128 + the signal that ended it.
    int shell_status() const { return signal != 0 ? 128 + signal : status; }
    std::string describe() const;  // everything above, for a failure message
};

// The program started in a new session (so with no controlling
// terminal), standard input from /dev/null, ZUNT_DRIVE_C set to the
// drive's root (and no other drive), its working directory inside the
// drive; for a test that acts on it while it runs. A run not finished is
// killed when the object goes.
class DetachedRun {
public:
    DetachedRun(const TempDrive& drive, const DetachedOptions& options = {});
    ~DetachedRun();
    DetachedRun(const DetachedRun&) = delete;
    DetachedRun& operator=(const DetachedRun&) = delete;

    // The program's process: the wrapper's child, once it has started.
    pid_t program();
    // Sends `sig` to the program alone (not to its wrapper).
    void signal(int sig);
    // Kills the program and its wrapper at once (a tracer that holds the
    // program up would otherwise wait out its delay).
    void kill_all();
    // Standard error as written so far.
    std::string err() const;
    // Waits until it has ended (or kills it at its time limit).
    Detached finish();

private:
    const TempDrive& drive_;
    DetachedOptions options_;
    std::filesystem::path program_path_;
    pid_t pid_ = -1;
    pid_t program_ = -1;
};

// Runs the program as DetachedRun does, to its end.
Detached run_detached(const TempDrive& drive, const DetachedOptions& options = {});

// The whole content of the file at `path` (empty when it cannot be read).
std::string read_file(const std::filesystem::path& path);

}  // namespace testing_support
