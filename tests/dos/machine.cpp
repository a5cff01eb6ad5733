/*
 * Builds a temporary directory for each Machine, fills host drives and floppy images in it, runs
 * the program under the chosen emulator and collects what it left. Drives have to be added before
 * run, because the emulator's mounts are made from host_drives_ and floppies_ at that moment. run
 * turns a Start into a batch script, hands it to run_dosbox or run_freedos, and then reads the
 * results through result_file. Outside tools are started through spawn, with their output in log
 * files under base_ that supply the text of exceptions.
 */
#include "machine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace dos_test {
namespace {

bool on_path(const std::string& tool)
{
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "");
    std::string dir;
    // Empty PATH entries, which a shell takes as the current directory, are skipped.
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && ::access((fs::path(dir) / tool).c_str(), X_OK) == 0)
            return true;
    return false;
}

}  // namespace

int spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
          const fs::path& cwd, const fs::path& log)
{
    pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    // The child leaves only by exec or _exit, so the test process's exit handlers and buffered
    // output are not run a second time. As in a shell, 126 means the setup failed and 127 that the
    // program could not be started.
    if (pid == 0) {
        if (::chdir(cwd.c_str()) != 0)
            ::_exit(126);
        // putenv keeps the pointer and makes no copy; the strings in env live until exec replaces
        // the process.
        for (const std::string& e : env)
            ::putenv(const_cast<char*>(e.c_str()));
        // The log is opened for appending, so a caller that wants the output of one command alone
        // removes the file first. Standard error joins it through dup2.
        std::FILE* out = std::freopen(log.c_str(), "a", stdout);
        if (out == nullptr || ::dup2(1, 2) < 0)
            ::_exit(126);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        // execvp needs the null at the end. No shell is involved, so spaces in paths need no
        // quoting.
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    // Death by a signal is told apart the way shells do it: signal 9 gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string read_file(const fs::path& path)
{
    // A file that cannot be opened reads as an empty string; the result readers rely on this for
    // files a run did not write.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

namespace {

std::string first_line(const std::string& text)
{
    std::string line = text.substr(0, text.find_first_of("\r\n"));
    return line;
}

}  // namespace

Dos the_dos = Dos::dosbox;

std::string missing_tools(Dos dos)
{
    if (!fs::exists(fs::path(ZUNT_DOS_DIR) / "ZUNT.COM") ||
        !fs::exists(fs::path(ZUNT_DOS_DIR) / "SCRTOOL.COM"))
        return "no DOS build (it needs clang and ld.lld)";
    if (dos == Dos::freedos) {
        // run_freedos relies on this variable being set, so it is checked before any test starts.
        const char* image = std::getenv("ZUNT_FREEDOS_IMAGE");
        if (image == nullptr || *image == '\0')
            return "ZUNT_FREEDOS_IMAGE names no FreeDOS boot floppy";
        if (!fs::is_regular_file(image))
            return std::string("no FreeDOS boot floppy at ZUNT_FREEDOS_IMAGE=") + image;
    }
    const char* emulator = dos == Dos::dosbox ? "dosbox" : "qemu-system-i386";
    const char* packages = dos == Dos::dosbox ? "dosbox, dosfstools, mtools"
                                              : "qemu-system-x86, dosfstools, mtools";
    for (const char* tool : {emulator, "mkfs.fat", "mmd", "mcopy", "mdel", "mattrib", "mdir", "timeout"})
        if (!on_path(tool))
            return std::string("no ") + tool + " (Debian packages " + packages + ")";
    return {};
}

Machine::Machine(Dos dos) : dos_(dos)
{
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp writes the unique name over the X's in place, which is why the string is not const.
    std::string templ = (fs::path(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") /
                         "zunt-dos-XXXXXX")
                            .string();
    if (::mkdtemp(templ.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    base_ = templ;
    fs::create_directories(base_ / "x");
    fs::create_directories(base_ / "y");
    fs::create_directories(base_ / "home");
    for (const char* program : {"ZUNT.COM", "SCRTOOL.COM"})
        fs::copy_file(fs::path(ZUNT_DOS_DIR) / program, base_ / "y" / program);
}

Machine::~Machine()
{
    // With an error_code a failed removal does not throw, which in a destructor would end the
    // process.
    std::error_code ec;
    fs::remove_all(base_, ec);
}

fs::path Machine::host_drive(char letter, std::string_view label)
{
    if (dos_ != Dos::dosbox)
        throw std::logic_error("host directories are drives only in DOSBox");
    fs::path root = base_ / (std::string("drive_") + letter);
    // The letter is recorded once, giving one mount line however often host_file and host_dir come
    // through here. The first call makes the drive.
    if (!fs::exists(root)) {
        fs::create_directories(root);
        host_drives_.push_back(letter);
    }
    // Kept apart from the creation above, so a drive first made by host_file can still be given a
    // label later.
    if (!label.empty())
        host_labels_.emplace_back(letter, std::string(label));
    return root;
}

void Machine::host_file(char letter, std::string_view rel, std::string_view content)
{
    // `rel` must not begin with a slash: joining an absolute path would discard the drive's root.
    fs::path path = host_drive(letter) / rel;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

void Machine::host_dir(char letter, std::string_view rel)
{
    fs::create_directories(host_drive(letter) / rel);
}

bool Machine::host_exists(char letter, std::string_view rel) const
{
    return fs::exists(base_ / (std::string("drive_") + letter) / rel);
}

fs::path Machine::image(char letter) const
{
    if (dos_ == Dos::freedos && letter == 'A')
        return base_ / "boot.img";
    return base_ / (std::string("floppy_") + letter + ".img");
}

void Machine::mtools(const std::string& tool, char letter, std::vector<std::string> args) const
{
    mtools(tool, image(letter), std::move(args));
}

void Machine::mtools(const std::string& tool, const fs::path& image,
                     std::vector<std::string> args) const
{
    // The tool's name and image go in front: {"::/A.BAK"} for mdel becomes mdel -i IMAGE ::/A.BAK.
    // The log is removed because spawn appends, so an error shows this command's output alone.
    args.insert(args.begin(), {tool, "-i", image.string()});
    fs::path log = base_ / "mtools.log";
    fs::remove(log);
    if (spawn(args, {"MTOOLS_SKIP_CHECK=1"}, base_, log) != 0)
        throw std::runtime_error(tool + " failed: " + read_file(log));
}

void Machine::floppy(char letter, int kb, std::string_view label)
{
    if (dos_ == Dos::freedos && letter != 'B')
        throw std::logic_error("FreeDOS boots from A:: its other floppy is B:");
    std::vector<std::string> args = {"mkfs.fat", "-C", image(letter).string(), std::to_string(kb)};
    // Position 1 is just after the program's name, giving mkfs.fat -n LABEL -C IMAGE 1440.
    if (!label.empty())
        args.insert(args.begin() + 1, {"-n", std::string(label)});
    int rc = spawn(args, {}, base_, base_ / "mkfs.log");
    if (rc != 0)
        throw std::runtime_error("mkfs.fat failed: " + read_file(base_ / "mkfs.log"));
    // Recorded only once the image is formatted, so a failed one is never mounted.
    floppies_.push_back(letter);
}

void Machine::floppy_dir(char letter, std::string_view path, std::string_view attrs)
{
    std::string target = "::/" + std::string(path);
    mtools("mmd", letter, {target});
    // mattrib runs once for each word: "+h +s" makes two calls.
    std::stringstream words{std::string(attrs)};
    for (std::string a; words >> a;)
        mtools("mattrib", letter, {a, target});
}

void Machine::floppy_file(char letter, std::string_view path, std::string_view attrs,
                          std::string_view content)
{
    // One scratch file serves for each call; mcopy gives the copy its name from the target.
    fs::path source = base_ / "content";
    std::ofstream(source, std::ios::binary | std::ios::trunc) << content;
    std::string target = "::/" + std::string(path);
    mtools("mcopy", letter, {source.string(), target});
    std::stringstream words{std::string(attrs)};
    for (std::string a; words >> a;)
        mtools("mattrib", letter, {a, target});
}

std::string Machine::floppy_bytes(char letter, std::string_view path) const
{
    fs::path copy = base_ / "floppy-file";
    // The exit status of mcopy is not looked at. With the old copy gone, a path that is not on the
    // floppy reads as empty.
    fs::remove(copy);
    spawn({"mcopy", "-n", "-o", "-i", image(letter).string(), "::/" + std::string(path),
           copy.string()},
          {"MTOOLS_SKIP_CHECK=1"}, base_, base_ / "mcopy.log");
    return read_file(copy);
}

std::vector<std::string> Machine::floppy_tree(char letter) const
{
    fs::path log = base_ / "tree.log";
    fs::remove(log);
    int rc = spawn({"mdir", "-i", image(letter).string(), "-/", "-b", "-a", "::/"},
                   {"MTOOLS_SKIP_CHECK=1"}, base_, log);
    std::vector<std::string> entries;
    if (rc != 0) {
        // An empty root is "not found" to mdir.
        std::string text = read_file(log);
        if (text.find("not found") == std::string::npos)
            throw std::runtime_error("mdir failed: " + text);
        return entries;
    }
    std::stringstream lines(read_file(log));
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            entries.push_back(line);
    return entries;
}

std::string Machine::commands(const Start& start, char programs) const
{
    const std::string p = std::string(1, programs) + ":\\";
    const std::string results = std::string(1, results_drive()) + ":\\";
    std::ostringstream run;
    run << "@echo off\n"
        << start.drive << ":\n"
        << "cd " << start.dir << "\n";
    // Two hex digits and the terminating null fill the buffer; the mask keeps the value to two
    // digits, so 0x107 is written as 07.
    char paint[3];
    std::snprintf(paint, sizeof paint, "%02X", start.paint & 0xFF);
    // stdout_closed wins over small, and stdout_to over stdout_path. With stdout_to "OUT.TXT" in
    // DOSBox the plain case gives Y:\zunt.com > X:\OUT.TXT.
    run << p << "scrtool paint " << paint << "\n"
        << (start.stdout_closed ? p + "scrtool shut " + p + "zunt.com"
            : start.small       ? p + "scrtool small " + p + "zunt.com"
                                : p + "zunt.com")
        << (!start.stdout_to.empty()     ? " > " + results + start.stdout_to
            : !start.stdout_path.empty() ? " > " + start.stdout_path
                                         : "")
        << "\n";
    // IF ERRORLEVEL n holds for n and above. No redirection stands after
    // an IF: DOS makes a redirection's file even when the IF fails.
    for (int n = 3; n >= 1; --n)
        run << "if errorlevel " << n << " goto rc" << n << "\n";
    // Reached only for ERRORLEVEL 0. The tests run downwards, so 2 fails the first and goes to
    // rc2, while anything above 3 is reported as 3. Without its jump to ran, a block would fall
    // into the next and have rc overwritten.
    run << "set rc=0\ngoto ran\n";
    for (int n = 3; n >= 1; --n)
        run << ":rc" << n << "\nset rc=" << n << "\ngoto ran\n";
    run << ":ran\n";
    // The filler has to go before the next commands, which write to the same drive.
    if (start.results_full)
        run << "del " << results << "fill.dat\n";
    run << p << "scrtool dump " << results << "screen.bin\n"
        << "cd >" << results << "cwd.txt\n";
    return run.str();
}

Result Machine::run(const Start& start)
{
    if (start.results_full && dos_ != Dos::freedos)
        throw std::logic_error("only FreeDOS refuses writes on a full disk");
    const std::string script = commands(start, dos_ == Dos::dosbox ? 'Y' : 'A');
    Result result;
    result.status = dos_ == Dos::dosbox ? run_dosbox(script) : run_freedos(script, start.results_full);

    // The dump holds two bytes a cell and two for the cursor. A missing file reads as empty and
    // fails the same check.
    std::string screen = result_file("SCREEN.BIN");
    if (screen.size() != DosScreen::columns * DosScreen::rows * 2 + 2)
        throw std::runtime_error("no screen dump from the run:\n" + script);
    for (int r = 0; r < DosScreen::rows; ++r)
        for (int c = 0; c < DosScreen::columns; ++c) {
            // Cells lie row by row, character first and attribute second, so row 1 starts at byte
            // columns * 2.
            std::size_t at = static_cast<std::size_t>((r * DosScreen::columns + c) * 2);
            result.screen.at(r, c) = Cell{screen[at], static_cast<std::uint8_t>(screen[at + 1])};
        }
    // Going through unsigned char keeps bytes of 0x80 and above from turning negative.
    result.screen.set_cursor(static_cast<unsigned char>(screen[screen.size() - 2]),
                             static_cast<unsigned char>(screen[screen.size() - 1]));
    result.cwd = first_line(result_file("CWD.TXT"));
    // CWDC.TXT is written only in DOSBox with a host drive C; otherwise this stays empty.
    result.cwd_of_c = first_line(result_file("CWDC.TXT"));
    if (!start.stdout_to.empty())
        result.stdout_bytes = result_file(start.stdout_to);
    return result;
}

std::string Machine::result_file(const std::string& name) const
{
    if (dos_ == Dos::dosbox)
        return read_file(base_ / "x" / name);
    // On FreeDOS the results are inside the boot image, so they are copied out with mcopy.
    return floppy_bytes('A', name);
}

}  // namespace dos_test
