#include "tmux_pane.h"

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#if !defined(ZUNT_BINARY) || !defined(TMUX_BINARY)
#error "ZUNT_BINARY and TMUX_BINARY must name the program under test and tmux"
#endif

namespace fs = std::filesystem;

namespace e2e {
namespace {

// The pane's path once everything the program wrote has been shown: the
// shell sets it (OSC 7) after the program ends, and tmux handles the
// pane's output in order. The title is left to the program, so that a
// test can tell whether anything it wrote changed it.
constexpr const char* done_path = "file://zunt-e2e/run-finished";
constexpr auto run_limit = std::chrono::seconds(20);

std::string quote(const std::string& s)
{
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Runs argv[0]; returns its exit status and standard output.
// Its standard error is appended to `log`.
int spawn(const std::vector<std::string>& argv, const fs::path& log, std::string& out)
{
    int pipefd[2];
    if (::pipe2(pipefd, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) {
        int null = ::open("/dev/null", O_RDONLY);
        int err = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (null >= 0)
            ::dup2(null, 0);
        ::dup2(pipefd[1], 1);
        if (err >= 0)
            ::dup2(err, 2);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(pipefd[1]);
    out.clear();
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(pipefd[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(pipefd[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Polls `done` until it holds; throws once the time is up.
template <class Done>
void wait_until(const std::string& what, Done done)
{
    const auto deadline = std::chrono::steady_clock::now() + run_limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("timed out waiting for " + what);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The state letter of a process (R, S, T...), or '?' once it is gone.
char process_state(pid_t pid)
{
    std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    std::size_t paren = stat.rfind(')');
    return paren != std::string::npos && paren + 2 < stat.size() ? stat[paren + 2] : '?';
}

// Whether `sig` is pending for the process, sent to it or to its group.
bool signal_pending(pid_t pid, int sig)
{
    std::istringstream status(read_file("/proc/" + std::to_string(pid) + "/status"));
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0) {
            unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
            if (mask & (1ull << (sig - 1)))
                return true;
        }
    }
    return false;
}

// `height` 0 keeps as many rows as the text has.
std::vector<std::string> split_rows(const std::string& text, int height)
{
    std::vector<std::string> rows;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        rows.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (height > 0)
        rows.resize(static_cast<std::size_t>(height));
    return rows;
}

void apply_sgr(const std::vector<int>& params, Cell& pen)
{
    if (params.empty()) {
        pen = Cell{};
        return;
    }
    for (std::size_t i = 0; i < params.size(); ++i) {
        int p = params[i];
        if (p == 0) {
            pen = Cell{};
        } else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97)) {
            pen.fg = p;
        } else if (p == 39) {
            pen.fg = 0;
        } else if ((p >= 40 && p <= 47) || (p >= 100 && p <= 107)) {
            pen.bg = p;
        } else if (p == 49) {
            pen.bg = 0;
        } else if (p == 38 || p == 48) {
            // An indexed or direct colour; kept as a value no plain code has.
            int value = 1000;
            if (i + 2 < params.size() && params[i + 1] == 5) {
                value += params[i + 2];
                i += 2;
            } else if (i + 4 < params.size() && params[i + 1] == 2) {
                value += 256 + (params[i + 2] << 16 | params[i + 3] << 8 | params[i + 4]);
                i += 4;
            }
            (p == 38 ? pen.fg : pen.bg) = value;
        } else if (p >= 1 && p <= 9) {
            pen.styled = true;
        } else if (p >= 21 && p <= 29) {
            pen.styled = false;
        }
    }
}

// Turns capture-pane -e output into cells. The pen carries over from
// one row to the next, as tmux writes only the changes.
std::vector<std::vector<Cell>> parse_cells(const std::string& text, int height)
{
    std::vector<std::vector<Cell>> rows(1);
    Cell pen;
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            rows.emplace_back();
            ++i;
        } else if (c == 0x1b) {
            std::size_t j = i + 1;
            if (j < text.size() && text[j] == '[') {
                ++j;
                std::size_t params_start = j;
                while (j < text.size() && (text[j] < 0x40 || text[j] > 0x7e))
                    ++j;
                if (j < text.size() && text[j] == 'm') {
                    std::vector<int> params;
                    std::string field;
                    std::istringstream ps(text.substr(params_start, j - params_start));
                    while (std::getline(ps, field, ';'))
                        params.push_back(field.empty() ? 0 : std::stoi(field));
                    apply_sgr(params, pen);
                }
                i = j + 1;
            } else if (j < text.size() && text[j] == ']') {
                // An OSC string, up to BEL or ST.
                while (j < text.size() && text[j] != '\a' &&
                       !(text[j] == '\\' && text[j - 1] == 0x1b))
                    ++j;
                i = j + 1;
            } else {
                i = j + 1;
            }
        } else {
            std::size_t len = 1;
            while (i + len < text.size() &&
                   (static_cast<unsigned char>(text[i + len]) & 0xC0) == 0x80)
                ++len;
            Cell cell = pen;
            cell.glyph = text.substr(i, len);
            rows.back().push_back(cell);
            i += len;
        }
    }
    rows.resize(static_cast<std::size_t>(height));
    return rows;
}

}  // namespace

TmuxServer::TmuxServer(const fs::path& dir) : dir_(dir)
{
    // A socket path must fit in sun_path; a long TMPDIR falls back to a
    // named socket in tmux's own directory.
    fs::path sock = dir_ / "tmux.sock";
    socket_ = sock.string().size() < 100 ? sock.string() : std::string();
    std::ofstream conf(dir_ / "tmux.conf");
    conf << "set -g status off\n"
            "set -g default-shell /bin/sh\n"
            "set -g history-limit 0\n";
}

TmuxServer::~TmuxServer()
{
    if (!started_)
        return;
    std::string ignored;
    std::vector<std::string> argv{TMUX_BINARY};
    if (socket_.empty())
        argv.insert(argv.end(), {"-L", dir_.filename().string()});
    else
        argv.insert(argv.end(), {"-S", socket_});
    argv.push_back("kill-server");
    try {
        spawn(argv, dir_ / "tmux.log", ignored);
    } catch (...) {
    }
}

std::string TmuxServer::command(const std::vector<std::string>& args)
{
    std::vector<std::string> argv{TMUX_BINARY};
    if (socket_.empty())
        argv.insert(argv.end(), {"-L", dir_.filename().string()});
    else
        argv.insert(argv.end(), {"-S", socket_});
    argv.insert(argv.end(), {"-f", (dir_ / "tmux.conf").string()});
    argv.insert(argv.end(), args.begin(), args.end());
    started_ = true;
    std::string out;
    int status = spawn(argv, dir_ / "tmux.log", out);
    if (status != 0)
        throw std::runtime_error("tmux " + args.front() + " failed with status " +
                                 std::to_string(status) + ": " + read_file(dir_ / "tmux.log"));
    return out;
}

std::string Pane::row(int n) const
{
    std::string r = raw_row(n);
    r.erase(r.find_last_not_of(' ') + 1);
    return r;
}

std::string Pane::raw_row(int n) const
{
    if (n < 1 || n > static_cast<int>(rows.size()))
        throw std::out_of_range("no row " + std::to_string(n));
    return rows[static_cast<std::size_t>(n - 1)];
}

Cell Pane::cell(int n, int c) const
{
    if (n < 1 || n > static_cast<int>(cells.size()))
        throw std::out_of_range("no row " + std::to_string(n));
    const std::vector<Cell>& r = cells[static_cast<std::size_t>(n - 1)];
    if (c < 1 || c > static_cast<int>(r.size()))
        return Cell{" "};
    return r[static_cast<std::size_t>(c - 1)];
}

std::string Pane::dump() const
{
    std::ostringstream ss;
    ss << "exit status " << status << ", pane " << width << "x" << height << ":\n";
    for (std::size_t i = 0; i < rows.size(); ++i)
        ss << (i + 1 < 10 ? " " : "") << i + 1 << "|" << rows[i] << "|\n";
    return ss.str();
}

LiveRun::LiveRun(const TempDrive& drive, const RunOptions& options)
    : drive_(drive), options_(options), tmux_(drive.base())
{
    // The program sweeps its whole drive: it must only ever see a
    // throw-away one, and start inside it.
    const fs::path root = fs::canonical(drive.root());
    const fs::path start = fs::weakly_canonical(root / options.start);
    if (!fs::is_directory(start) ||
        start.lexically_relative(root).string().rfind("..", 0) == 0)
        throw std::logic_error("start directory " + start.string() + " is not on the drive " +
                               root.string());

    const fs::path base = drive.base();
    const fs::path status_file = base / "status";
    const fs::path pid_file = base / "pid";

    // The shell survives a break typed at the pane (a trap with a command
    // is reset for the programs it starts), waits for the go-ahead so that
    // the pane can be recorded from the program's first byte, and runs the
    // program through a shell that writes down its own process id before
    // it becomes the program. The redirections are the program's alone:
    // the shell keeps its own standard error, where it may report how the
    // program ended.
    std::string redirections;
    if (options.redirect_stdout)
        redirections += " >" + quote((base / "stdout").string());
    if (!options.stderr_path.empty())
        redirections += " 2>" + quote(options.stderr_path.string());
    std::string cmd = "cd " + quote(start.string()) +
                      " && trap 'true' INT && while [ ! -e " + quote((base / "go").string()) +
                      " ]; do sleep 0.01; done; sh -c " +
                      quote("echo $$ >" + quote(pid_file.string() + ".part") + " && mv " +
                            quote(pid_file.string() + ".part") + " " +
                            quote(pid_file.string()) + " && exec \"$@\"" + redirections) +
                      " zunt-e2e env -u NO_COLOR";
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        cmd += std::string(" -u ZUNT_DRIVE_") + letter;
    for (const std::string& name : options.unset_env)
        cmd += " -u " + quote(name);
    cmd += " " + quote("ZUNT_DRIVE_C=" + root.string());
    for (const std::string& assignment : options.set_env)
        cmd += " " + quote(assignment);
    cmd += " " + quote(ZUNT_BINARY);
    for (const std::string& arg : options.args)
        cmd += " " + quote(arg);
    cmd += "; echo $? >" + quote(status_file.string() + ".part") + " && mv " +
           quote(status_file.string() + ".part") + " " + quote(status_file.string());
    if (!options.then_print.empty())
        cmd += "; printf '%s' " + quote(options.then_print);
    cmd += "; printf '\\033]7;%s\\033\\\\' " + quote(done_path) + "; exec sleep 300";

    tmux_.command({"new-session", "-d", "-s", "zunt", "-x", std::to_string(options.width), "-y",
                   std::to_string(options.height), cmd});
    if (options.record)
        tmux_.command({"pipe-pane", "-o", "-t", "zunt",
                       "cat >>" + quote((base / "output").string())});
    start_title_ = tmux_.command({"display-message", "-p", "-t", "zunt", "#{pane_title}"});
    make_file(base / "go");
}

LiveRun::~LiveRun()
{
    // A program left running (or stopped) by a failed test is ended here,
    // before its tmux server goes.
    if (finished_ || fs::exists(drive_.base() / "status"))
        return;
    const fs::path pid_file = drive_.base() / "pid";
    if (pid_ <= 0 && fs::exists(pid_file))
        pid_ = static_cast<pid_t>(std::stol(read_file(pid_file)));
    if (pid_ > 0)
        ::kill(pid_, SIGKILL);
}

pid_t LiveRun::pid()
{
    if (pid_ > 0)
        return pid_;
    const fs::path pid_file = drive_.base() / "pid";
    wait_until("the program's process id", [&] { return fs::exists(pid_file); });
    pid_ = static_cast<pid_t>(std::stol(read_file(pid_file)));
    return pid_;
}

std::vector<std::string> LiveRun::rows()
{
    return split_rows(tmux_.command({"capture-pane", "-p", "-t", "zunt"}), 0);
}

void LiveRun::wait_for_text(const std::string& text)
{
    wait_until("\"" + text + "\" in the pane", [&] {
        for (const std::string& r : rows())
            if (r.find(text) != std::string::npos)
                return true;
        return false;
    });
}

void LiveRun::stop()
{
    signal(SIGSTOP);
    // Or to have ended already, which the test then finds out for itself.
    wait_until("the program to stop", [&] {
        char state = process_state(pid());
        return state == 'T' || state == 'Z' || state == 'X' || state == '?';
    });
}

void LiveRun::resume()
{
    signal(SIGCONT);
}

void LiveRun::signal(int sig)
{
    if (::kill(pid(), sig) != 0)
        throw std::runtime_error("cannot signal the program: " + std::string(std::strerror(errno)));
}

void LiveRun::wait_until_pending(int sig)
{
    wait_until("signal " + std::to_string(sig) + " pending for the program",
               [&] { return signal_pending(pid(), sig); });
}

void LiveRun::send_keys(const std::string& keys)
{
    tmux_.command({"send-keys", "-t", "zunt", keys});
}

void LiveRun::resize(int width, int height)
{
    tmux_.command({"resize-window", "-t", "zunt", "-x", std::to_string(width), "-y",
                   std::to_string(height)});
    // Once the pane's terminal has the new size, the kernel has sent
    // SIGWINCH to the processes in its foreground.
    std::string tty = tmux_.command({"display-message", "-p", "-t", "zunt", "#{pane_tty}"});
    tty.erase(tty.find_last_not_of('\n') + 1);
    wait_until("the pane's terminal to be " + std::to_string(width) + "x" +
                   std::to_string(height),
               [&] {
                   int fd = ::open(tty.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
                   if (fd < 0)
                       return false;
                   struct winsize ws = {};
                   bool done = ::ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col == width &&
                               ws.ws_row == height;
                   ::close(fd);
                   return done;
               });
}

Pane LiveRun::finish()
{
    const fs::path status_file = drive_.base() / "status";
    const fs::path output_file = drive_.base() / "output";
    const std::string marker = std::string("\x1b]7;") + done_path + "\x1b\\";
    try {
        wait_until("the program to finish", [&] {
            std::string path =
                tmux_.command({"display-message", "-p", "-t", "zunt", "#{pane_path}"});
            return path == std::string(done_path) + "\n" && fs::exists(status_file) &&
                   (!options_.record || read_file(output_file).find(marker) != std::string::npos);
        });
    } catch (const std::runtime_error& e) {
        Pane partial;
        partial.rows = rows();
        throw std::runtime_error(std::string(e.what()) + "; the pane shows:\n" + partial.dump());
    }
    finished_ = true;

    Pane pane;
    std::istringstream size(
        tmux_.command({"display-message", "-p", "-t", "zunt", "#{pane_width} #{pane_height}"}));
    size >> pane.width >> pane.height;
    pane.status = std::stoi(read_file(status_file));
    pane.rows = split_rows(tmux_.command({"capture-pane", "-p", "-N", "-t", "zunt"}),
                           pane.height);
    pane.escaped = tmux_.command({"capture-pane", "-p", "-e", "-t", "zunt"});
    pane.cells = parse_cells(pane.escaped, pane.height);
    if (options_.redirect_stdout)
        pane.stdout_bytes = read_file(drive_.base() / "stdout");
    pane.start_title = start_title_;
    pane.title = tmux_.command({"display-message", "-p", "-t", "zunt", "#{pane_title}"});
    if (options_.record) {
        std::string out = read_file(output_file);
        pane.output = out.substr(0, out.find(marker));
    }
    return pane;
}

Pane run_zunt(const TempDrive& drive, const RunOptions& options)
{
    LiveRun run(drive, options);
    return run.finish();
}

}  // namespace e2e
