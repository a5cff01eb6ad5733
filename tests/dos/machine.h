// A throw-away PC for one test, on drives made for the test alone: it
// runs the DOS build of the program and the tests' screen tool, and the
// test reads back the screen, the exit status, the current directory
// and what was written to the drives. The PC is one of two:
//
// - DOSBox, started headless, whose DOS is its own emulation. Drives:
//   host directories (under the test's own temporary directory) mounted
//   as drives, and FAT floppy images. X: holds what a run leaves for the
//   test; Y: the programs.
// - The FreeDOS kernel, booted in qemu from a copy of the boot floppy
//   named by ZUNT_FREEDOS_IMAGE. A: is that copy, holding the programs
//   and what a run leaves; B: is the second floppy. The run ends by
//   itself: the screen tool powers the machine off through qemu's
//   isa-debug-exit port, the byte it writes carrying the ERRORLEVEL.
//
// Floppy images are made with mkfs.fat and filled with mtools, so that
// DOS's own directory order and attributes are real.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dos_screen.h"

namespace dos_test {

enum class Dos { dosbox, freedos };

// The DOS the tests run on, chosen by the test's main().
extern Dos the_dos;

// Why the tests cannot run on `dos` here (a tool, the boot image or the
// DOS build missing), or nothing.
std::string missing_tools(Dos dos);

// Runs `args` in `cwd` with the environment given added, waits, and
// returns its exit status; its output goes to `log`.
int spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
          const std::filesystem::path& cwd, const std::filesystem::path& log);

std::string read_file(const std::filesystem::path& path);

struct Start {
    std::string drive = "C";     // the current drive at start
    std::string dir = "\\";      // its current directory at start
    int paint = 0x07;            // the screen's attribute at start
    std::string stdout_to;       // a file in the root of the results drive
                                 // for standard output, or none
    std::string stdout_path;     // or a DOS path for it ("B:\\REPORT.TMP")
    bool results_full = false;   // the results drive is full while it runs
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
    Start& output_to_path(std::string path)
    {
        stdout_path = std::move(path);
        return *this;
    }
    // Standard output goes to a drive with no room left (FreeDOS: DOSBox
    // takes writes on a full disk).
    Start& on_a_full_disk()
    {
        results_full = true;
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
    std::string cwd_of_c;        // "CD C:" afterwards, where there is a C:
    std::string stdout_bytes;    // of Start::stdout_to
};

class Machine {
public:
    explicit Machine(Dos dos);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    const std::filesystem::path& base() const { return base_; }
    // The drive holding what a run leaves: X: in DOSBox, A: on FreeDOS.
    char results_drive() const { return dos_ == Dos::dosbox ? 'X' : 'A'; }

    // A host directory mounted as drive `letter` (DOSBox only), with the
    // volume label `label` (as a FAT directory holds it: "JUNK    BAK")
    // when one is given.
    std::filesystem::path host_drive(char letter, std::string_view label = "");
    // A file on host drive `letter`, at `rel` ("WORK/A.BAK"); parents made.
    void host_file(char letter, std::string_view rel, std::string_view content = "x");
    void host_dir(char letter, std::string_view rel);
    bool host_exists(char letter, std::string_view rel) const;

    // A FAT floppy image mounted as drive `letter` (A: or B:; on FreeDOS
    // only B:), of `kb` kilobytes (160, 360, 720, 1440), with the volume
    // label `label` when one is given.
    void floppy(char letter, int kb = 1440, std::string_view label = "");
    // On a floppy: directories and files, in the order made (DOS lists a
    // directory in the order its entries were made). `attrs` is for
    // mattrib, e.g. "+r" or "+h +s".
    void floppy_dir(char letter, std::string_view path, std::string_view attrs = "");
    void floppy_file(char letter, std::string_view path, std::string_view attrs = "",
                     std::string_view content = "x");
    // The bytes of the file at `path` on a floppy, or nothing.
    std::string floppy_bytes(char letter, std::string_view path) const;
    // Every entry on the floppy, hidden ones included, as "::/PATH"
    // ("::/DIR/" for a directory), in directory order.
    std::vector<std::string> floppy_tree(char letter) const;

    // Starts the program once, as `run` says, and reads back the results.
    Result run(const Start& start);

private:
    // The commands a run carries out, one a line: `programs` is the
    // drive of ZUNT.COM and SCRTOOL.COM. They leave the ERRORLEVEL in
    // the variable RC.
    std::string commands(const Start& start, char programs) const;
    // Boots with `commands`, and returns the ERRORLEVEL of the program.
    int run_dosbox(const std::string& commands);
    int run_freedos(const std::string& commands, bool results_full);
    // A file in the root of the results drive, or nothing.
    std::string result_file(const std::string& name) const;

    std::filesystem::path image(char letter) const;
    void mtools(const std::string& tool, char letter, std::vector<std::string> args) const;
    void mtools(const std::string& tool, const std::filesystem::path& image,
                std::vector<std::string> args) const;

    Dos dos_;
    std::filesystem::path base_;
    std::vector<char> host_drives_, floppies_;
    std::vector<std::pair<char, std::string>> host_labels_;
};

}  // namespace dos_test
