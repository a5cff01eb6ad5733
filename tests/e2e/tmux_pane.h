// Runs the program the way a user sees it: alone in a fresh tmux pane of
// a fixed size, then reads back what the pane shows.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "temp_drive.h"

namespace e2e {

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

struct RunOptions {
    std::string start;                  // start directory, relative to the drive's root
    std::vector<std::string> args;      // command line arguments
    bool redirect_stdout = false;       // standard output to a file outside the drive
    std::vector<std::string> set_env;   // NAME=value, set for the program only
    std::vector<std::string> unset_env; // names removed for the program
    std::string then_print;             // text the shell prints once the program has ended
    int width = 80;
    int height = 25;

    RunOptions& starting_in(std::string dir) { start = std::move(dir); return *this; }
    RunOptions& with_args(std::vector<std::string> a) { args = std::move(a); return *this; }
    RunOptions& stdout_to_file(bool on = true) { redirect_stdout = on; return *this; }
    RunOptions& with_env(std::vector<std::string> e) { set_env = std::move(e); return *this; }
    RunOptions& without_env(std::vector<std::string> e) { unset_env = std::move(e); return *this; }
    RunOptions& then_printing(std::string text) { then_print = std::move(text); return *this; }
};

// Runs the program with `drive` as C: and the working directory at
// `options.start` inside it, in a pane that is blank with the cursor at
// the top left, and returns the pane once the program has ended and all
// it wrote has been shown. NO_COLOR and every other ZUNT_DRIVE_x are
// removed from its environment unless `set_env` gives them.
Pane run_zunt(const TempDrive& drive, const RunOptions& options = {});

}  // namespace e2e
