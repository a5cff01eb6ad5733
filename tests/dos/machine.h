// A throw-away PC for one test: DOSBox, started headless on drives made
// for the test alone, runs the DOS build of the program and the tests'
// screen tool, and the test reads back the screen, the exit status, the
// current directory and what was written to the drives.
//
// Drives: host directories (under the test's own temporary directory)
// mounted as drives, and FAT floppy images made with mkfs.fat and
// filled with mtools, so that DOS's own directory order and attributes
// are real. X: holds what a run leaves for the test; Y: the programs.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dos_screen.h"

namespace dos_test {

// Why the tests cannot run here (a tool or the DOS build missing), or
// nothing.
std::string missing_tools();

// Runs `args` in `cwd` with the environment given added, waits, and
// returns its exit status; its output goes to `log`.
int spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
          const std::filesystem::path& cwd, const std::filesystem::path& log);

std::string read_file(const std::filesystem::path& path);

struct Start {
    std::string drive = "C";     // the current drive at start
    std::string dir = "\\";      // its current directory at start
    int paint = 0x07;            // the screen's attribute at start
    std::string stdout_to;       // a DOS file for standard output, or none
    bool stdout_closed = false;  // started with standard output closed
    bool small = false;          // started in 40 KB of memory

    Start& on(std::string d, std::string in = "\\")
    {
        drive = std::move(d);
        dir = std::move(in);
        return *this;
    }
    Start& painted(int attr)
    {
        paint = attr;
        return *this;
    }
    Start& output_to(std::string file)
    {
        stdout_to = std::move(file);
        return *this;
    }
    Start& output_closed()
    {
        stdout_closed = true;
        return *this;
    }
    Start& in_small_memory()
    {
        small = true;
        return *this;
    }
};

struct Result {
    int status = -1;             // the ERRORLEVEL after the run
    DosScreen screen;            // what the screen showed after it
    std::string cwd;             // "CD" afterwards: the current drive's directory
    std::string cwd_of_c;        // "CD C:" afterwards
    std::string stdout_bytes;    // of Start::stdout_to when it is on X:
};

class Machine {
public:
    Machine();
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    const std::filesystem::path& base() const { return base_; }

    // A host directory mounted as drive `letter`.
    std::filesystem::path host_drive(char letter);
    // A file on host drive `letter`, at `rel` ("WORK/A.BAK"); parents made.
    void host_file(char letter, std::string_view rel, std::string_view content = "x");
    void host_dir(char letter, std::string_view rel);
    bool host_exists(char letter, std::string_view rel) const;

    // A FAT floppy image mounted as drive `letter` (A: or B:), of `kb`
    // kilobytes (160, 360, 720, 1440).
    void floppy(char letter, int kb = 1440);
    // On a floppy: directories and files, in the order made (DOS lists a
    // directory in the order its entries were made). `attrs` is for
    // mattrib, e.g. "+r" or "+h +s".
    void floppy_dir(char letter, std::string_view path, std::string_view attrs = "");
    void floppy_file(char letter, std::string_view path, std::string_view attrs = "",
                     std::string_view content = "x");
    // Every entry on the floppy, hidden ones included, as "::/PATH"
    // ("::/DIR/" for a directory), in directory order.
    std::vector<std::string> floppy_tree(char letter) const;

    // Starts the program once, as `run` says, and reads back the results.
    Result run(const Start& start);

private:
    std::filesystem::path image(char letter) const;
    void mtools(const std::string& tool, char letter, std::vector<std::string> args) const;

    std::filesystem::path base_;
    std::vector<char> host_drives_, floppies_;
};

}  // namespace dos_test
