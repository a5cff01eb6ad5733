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
    if (pid == 0) {
        if (::chdir(cwd.c_str()) != 0)
            ::_exit(126);
        for (const std::string& e : env)
            ::putenv(const_cast<char*>(e.c_str()));
        std::FILE* out = std::freopen(log.c_str(), "a", stdout);
        if (out == nullptr || ::dup2(1, 2) < 0)
            ::_exit(126);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string read_file(const fs::path& path)
{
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

std::string missing_tools()
{
    if (!fs::exists(fs::path(ZUNT_DOS_DIR) / "ZUNT.COM") ||
        !fs::exists(fs::path(ZUNT_DOS_DIR) / "SCRTOOL.COM"))
        return "no DOS build (it needs clang and ld.lld)";
    for (const char* tool : {"dosbox", "mkfs.fat", "mmd", "mcopy", "mattrib", "mdir", "timeout"})
        if (!on_path(tool))
            return std::string("no ") + tool + " (Debian packages dosbox, dosfstools, mtools)";
    return {};
}

Machine::Machine()
{
    const char* tmp = std::getenv("TMPDIR");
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
    std::error_code ec;
    fs::remove_all(base_, ec);
}

fs::path Machine::host_drive(char letter)
{
    fs::path root = base_ / (std::string("drive_") + letter);
    if (!fs::exists(root)) {
        fs::create_directories(root);
        host_drives_.push_back(letter);
    }
    return root;
}

void Machine::host_file(char letter, std::string_view rel, std::string_view content)
{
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
    return base_ / (std::string("floppy_") + letter + ".img");
}

void Machine::mtools(const std::string& tool, char letter, std::vector<std::string> args) const
{
    args.insert(args.begin(), {tool, "-i", image(letter).string()});
    fs::path log = base_ / "mtools.log";
    fs::remove(log);
    if (spawn(args, {"MTOOLS_SKIP_CHECK=1"}, base_, log) != 0)
        throw std::runtime_error(tool + " failed: " + read_file(log));
}

void Machine::floppy(char letter, int kb)
{
    int rc = spawn({"mkfs.fat", "-C", image(letter).string(), std::to_string(kb)}, {}, base_,
                   base_ / "mkfs.log");
    if (rc != 0)
        throw std::runtime_error("mkfs.fat failed: " + read_file(base_ / "mkfs.log"));
    floppies_.push_back(letter);
}

void Machine::floppy_dir(char letter, std::string_view path, std::string_view attrs)
{
    std::string target = "::/" + std::string(path);
    mtools("mmd", letter, {target});
    std::stringstream words{std::string(attrs)};
    for (std::string a; words >> a;)
        mtools("mattrib", letter, {a, target});
}

void Machine::floppy_file(char letter, std::string_view path, std::string_view attrs,
                          std::string_view content)
{
    fs::path source = base_ / "content";
    std::ofstream(source, std::ios::binary | std::ios::trunc) << content;
    std::string target = "::/" + std::string(path);
    mtools("mcopy", letter, {source.string(), target});
    std::stringstream words{std::string(attrs)};
    for (std::string a; words >> a;)
        mtools("mattrib", letter, {a, target});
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

Result Machine::run(const Start& start)
{
    for (const char* out : {"RC.TXT", "SCREEN.BIN", "CWD.TXT", "CWDC.TXT"})
        fs::remove(base_ / "x" / out);
    std::ostringstream conf;
    conf << "[sdl]\nusescancodes=false\n"
         << "[dosbox]\nmachine=svga_s3\n"
         << "[cpu]\ncore=normal\ncycles=max\n"
         << "[autoexec]\n@echo off\n";
    for (char d : host_drives_)
        conf << "mount " << d << " \"" << (base_ / (std::string("drive_") + d)).string() << "\"\n";
    for (char d : floppies_)
        conf << "imgmount " << d << " \"" << image(d).string() << "\" -t floppy\n";
    conf << "mount x \"" << (base_ / "x").string() << "\"\n"
         << "mount y \"" << (base_ / "y").string() << "\"\n"
         << start.drive << ":\n"
         << "cd " << start.dir << "\n";
    char paint[3];
    std::snprintf(paint, sizeof paint, "%02X", start.paint & 0xFF);
    conf << "y:\\scrtool paint " << paint << "\n"
         << (start.stdout_closed ? "y:\\scrtool shut y:\\zunt.com"
             : start.small       ? "y:\\scrtool small y:\\zunt.com"
                                 : "y:\\zunt.com")
         << (start.stdout_to.empty() ? "" : " > " + start.stdout_to) << "\n";
    // IF ERRORLEVEL n holds for n and above; DOSBox makes the file of a
    // redirection even when the condition fails, so each appends.
    for (int n = 0; n <= 3; ++n)
        conf << "if errorlevel " << n << " echo " << n << ">>x:\\rc.txt\n";
    conf << "y:\\scrtool dump x:\\screen.bin\n"
         << "cd >x:\\cwd.txt\n"
         << "c:\n"
         << "cd >x:\\cwdc.txt\n"
         << "exit\n";
    fs::path conf_path = base_ / "dosbox.conf";
    std::ofstream(conf_path) << conf.str();

    fs::path log = base_ / "dosbox.log";
    int rc = spawn({"timeout", "120", "dosbox", "-conf", conf_path.string(), "-noconsole"},
                   {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                    "HOME=" + (base_ / "home").string()},
                   base_, log);
    if (rc != 0)
        throw std::runtime_error("dosbox ended with " + std::to_string(rc) + ": " +
                                 read_file(log));

    Result result;
    std::string screen = read_file(base_ / "x" / "SCREEN.BIN");
    if (screen.size() != DosScreen::columns * DosScreen::rows * 2 + 2)
        throw std::runtime_error("no screen dump from the run:\n" + conf.str());
    for (int r = 0; r < DosScreen::rows; ++r)
        for (int c = 0; c < DosScreen::columns; ++c) {
            std::size_t at = static_cast<std::size_t>((r * DosScreen::columns + c) * 2);
            result.screen.at(r, c) = Cell{screen[at], static_cast<std::uint8_t>(screen[at + 1])};
        }
    result.screen.set_cursor(static_cast<unsigned char>(screen[screen.size() - 2]),
                             static_cast<unsigned char>(screen[screen.size() - 1]));
    std::stringstream levels(read_file(base_ / "x" / "RC.TXT"));
    for (int n; levels >> n;)
        result.status = n;
    result.cwd = first_line(read_file(base_ / "x" / "CWD.TXT"));
    result.cwd_of_c = first_line(read_file(base_ / "x" / "CWDC.TXT"));
    if (start.stdout_to.size() > 3 && (start.stdout_to[0] == 'x' || start.stdout_to[0] == 'X'))
        result.stdout_bytes = read_file(base_ / "x" / start.stdout_to.substr(3));
    return result;
}

}  // namespace dos_test
