// Runs the program the way a user sees it: alone in a fresh tmux pane of
// a fixed size, then reads back what the pane shows.
#pragma once

#include <filesystem>
#include <ostream>
#include <sys/types.h>
#include <string>
#include <utility>
#include <vector>

#include "temp_drive.h"

namespace e2e {

// The throw-away drive and the files on it (tests/support/posix/).
using testing_support::make_dir;
using testing_support::make_file;
using testing_support::remove_tree;
using testing_support::TempDrive;

// One tmux server of a test's own, on a socket in the test's directory.
// The server, and whatever still runs in it, goes away with the object.
class TmuxServer {
public:
    explicit TmuxServer(const std::filesystem::path& dir);
    ~TmuxServer();
    TmuxServer(const TmuxServer&) = delete;
    TmuxServer& operator=(const TmuxServer&) = delete;

    // Runs tmux with `args` against this server and returns what it
    // wrote to standard output; throws when it fails.
    std::string command(const std::vector<std::string>& args);

private:
    std::filesystem::path dir_;
    std::string socket_;
    bool started_ = false;
};

// A character cell as capture-pane -e tells it. Colours are SGR numbers
// (31, 95, 104...), 0 meaning the terminal's own colour.
struct Cell {
    std::string glyph;
    int fg = 0;
    int bg = 0;
    bool styled = false;  // bold, underline, reverse or another effect
};

struct Pane {
    int width = 0;
    int height = 0;
    int status = -1;                       // the program's exit status
    std::vector<std::string> rows;         // as captured, blanks written by the program kept
    std::string escaped;                   // capture-pane -p -e, as captured
    std::vector<std::vector<Cell>> cells;  // parsed from `escaped`
    std::string stdout_bytes;              // standard output, when redirected
    std::string title;                     // the pane's title once the program has ended
    std::string start_title;               // its title before the program started
    std::string output;                    // every byte the pane received while the
                                           // program ran, when recorded

    // Row `n`, counted from 1, without trailing blanks.
    std::string row(int n) const;
    // Row `n` as captured, trailing blanks that were written kept.
    std::string raw_row(int n) const;
    // The cell at row `n`, column `c`, both counted from 1; a blank
    // default cell past the end of what was captured.
    Cell cell(int n, int c) const;
    // The rows, numbered, for failure messages.
    std::string dump() const;
};

// A pane's size in columns and rows.
struct Size {
    int width;
    int height;
    friend void PrintTo(const Size& s, std::ostream* os) { *os << s.width << "x" << s.height; }
};

// The sizes the layout is checked at: the PC's own, one narrower than the
// banner's first row, and a wide one.
inline constexpr Size screen_sizes[] = {{80, 25}, {60, 20}, {132, 40}};

inline std::string size_name(const Size& s)
{
    return std::to_string(s.width) + "x" + std::to_string(s.height);
}

struct RunOptions {
    std::string start;                  // start directory, relative to the drive's root
    std::vector<std::string> args;      // command line arguments
    bool redirect_stdout = false;       // standard output to a file outside the drive
    std::vector<std::string> set_env;   // NAME=value, set for the program only
    std::vector<std::string> unset_env; // names removed for the program
    std::string then_print;             // text the shell prints once the program has ended
    bool record = false;                // keep the bytes written to the pane in Pane::output
    std::filesystem::path stderr_path;  // standard error to this file (or FIFO), when given
    int width = 80;
    int height = 25;

    RunOptions& starting_in(std::string dir) { start = std::move(dir); return *this; }
    RunOptions& with_args(std::vector<std::string> a) { args = std::move(a); return *this; }
    RunOptions& stdout_to_file(bool on = true) { redirect_stdout = on; return *this; }
    RunOptions& with_env(std::vector<std::string> e) { set_env = std::move(e); return *this; }
    RunOptions& without_env(std::vector<std::string> e) { unset_env = std::move(e); return *this; }
    RunOptions& then_printing(std::string text) { then_print = std::move(text); return *this; }
    RunOptions& recording(bool on = true) { record = on; return *this; }
    RunOptions& stderr_to(std::filesystem::path p) { stderr_path = std::move(p); return *this; }
    RunOptions& sized(Size s) { width = s.width; height = s.height; return *this; }
};

// The program running in its pane, for a test that acts on it before it
// ends: waits for what it shows, stops and continues it, signals it,
// types at it, resizes its window. Every wait is bounded and throws when
// the time is up.
class LiveRun {
public:
    // Starts the program as run_zunt() does and returns at once.
    LiveRun(const TempDrive& drive, const RunOptions& options);
    // Kills the program if it still runs, and the tmux server with it.
    ~LiveRun();
    LiveRun(const LiveRun&) = delete;
    LiveRun& operator=(const LiveRun&) = delete;

    // The program's process.
    pid_t pid();
    // Waits until some row of the pane shows `text`.
    void wait_for_text(const std::string& text);
    // The rows the pane shows now.
    std::vector<std::string> rows();
    // SIGSTOP, and waits until the program has stopped (or ended).
    void stop();
    // SIGCONT.
    void resume();
    // Sends `sig` to the program's process alone.
    void signal(int sig);
    // Waits until `sig` is pending for the program (while it is stopped,
    // a signal stays pending).
    void wait_until_pending(int sig);
    // Types `keys` (tmux key names, such as "C-c") into the pane.
    void send_keys(const std::string& keys);
    // Gives the window a new size, and waits until the pane's terminal
    // has it.
    void resize(int width, int height);
    // Waits until the program has ended and all it wrote has been shown,
    // and returns the pane at its size then.
    Pane finish();

private:
    const TempDrive& drive_;
    RunOptions options_;
    TmuxServer tmux_;
    pid_t pid_ = -1;
    bool finished_ = false;
    std::string start_title_;
};

// Runs the program with `drive` as C: and the working directory at
// `options.start` inside it, in a pane that is blank with the cursor at
// the top left, and returns the pane once the program has ended and all
// it wrote has been shown. NO_COLOR and every other ZUNT_DRIVE_x are
// removed from its environment unless `set_env` gives them.
Pane run_zunt(const TempDrive& drive, const RunOptions& options = {});

}  // namespace e2e
