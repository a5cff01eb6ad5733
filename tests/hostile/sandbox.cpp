/*
 * Starts the program in a child process on a temporary drive and gathers what it left: exit
 * status, signal, peak memory, output and errors. The path of a run goes from checks that every
 * directory lies in the sandbox, through the environment and output files, to fork, a timed wait
 * and the reading back of the files. Two runs on one sandbox write to the same two output files,
 * so they must follow each other, not overlap. The remaining helpers pick diagnostics and deletion
 * reports out of the error text and record directory trees for comparison.
 */
#include "sandbox.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <set>
#include <signal.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace hostile {
namespace {

// Takes the reason from errno, so it has to be called before anything else can change it.
[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Resolves links and "..", and throws if the path does not exist. The checks in run_zunt compare
// paths as text and mean something only on paths resolved this way.
std::string real_path(const std::string& path)
{
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr)
        fail("realpath " + path);
    std::string out = real;
    std::free(real);
    return out;
}

// The slash test keeps "/tmp/ab" from counting as inside "/tmp/a". Both paths must be resolved
// already, and `dir` must not end in a slash.
bool starts_with_dir(const std::string& path, const std::string& dir)
{
    return path == dir || (path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
                           path[dir.size()] == '/');
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string slurp(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string text;
    char buf[65536];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    return text;
}

// The environment the program gets: the test's own, less every drive,
// plus drive C:. A sanitizer that finds a fault aborts, so that its exit
// can never pass for the program's own exit status 1.
std::vector<std::string> child_environment(const std::string& drive)
{
    std::vector<std::string> env;
    std::string asan, ubsan;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string_view var = *e;
        if (var.starts_with("ZUNT_DRIVE_"))
            continue;
        // The test's own options go in front, since the sanitizers let a later setting win:
        // "detect_leaks=0" becomes "detect_leaks=0:abort_on_error=1".
        if (var.starts_with("ASAN_OPTIONS="))
            asan = std::string(var.substr(13)) + ":";
        else if (var.starts_with("UBSAN_OPTIONS="))
            ubsan = std::string(var.substr(14)) + ":";
        else
            env.emplace_back(var);
    }
    env.push_back("ASAN_OPTIONS=" + asan + "abort_on_error=1");
    env.push_back("UBSAN_OPTIONS=" + ubsan + "halt_on_error=1:abort_on_error=1:print_stacktrace=1");
    env.push_back("ZUNT_DRIVE_C=" + drive);
    return env;
}

// Waits for `pid` at most `seconds`, then kills it; reaps it either way.
void wait_for(pid_t pid, int seconds, RunResult& result)
{
    // A pidfd turns readable when the process ends, which gives a wait with a time limit that does
    // not reap the child.
    int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        pollfd p = {pidfd, POLLIN, 0};
        int n;
        do
            n = ::poll(&p, 1, seconds * 1000);
        while (n < 0 && errno == EINTR);
        // Zero from poll means the time ran out. The child has not been reaped yet, so its pid
        // cannot have passed to another process. `killed` tells this SIGKILL from one that came
        // from elsewhere.
        if (n == 0) {
            ::kill(pid, SIGKILL);
            result.killed = true;
        }
        ::close(pidfd);
    }
    int st = 0;
    struct rusage ru = {};
    // wait4 reaps like waitpid but also returns the resource usage of this one child, where the
    // peak memory comes from.
    while (::wait4(pid, &st, 0, &ru) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(st))
        result.status = WEXITSTATUS(st);
    if (WIFSIGNALED(st))
        result.signal = WTERMSIG(st);
    result.max_rss_kb = ru.ru_maxrss;
}

// Whether the directory open as `fd` is `dir` or lies below it: climbs
// through ".." until it meets `dir` or the top of the filesystem.
bool handle_inside(int fd, const std::string& dir)
{
    struct stat top, st;
    if (::stat(dir.c_str(), &top) != 0 || ::fstat(fd, &st) != 0)
        return false;
    // The climb closes each handle it leaves, so it starts on a duplicate and the caller's `fd`
    // stays open.
    int here = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    for (;;) {
        // Device and inode identify the directory whatever name or path it was reached by.
        if (st.st_dev == top.st_dev && st.st_ino == top.st_ino) {
            ::close(here);
            return true;
        }
        int up = ::openat(here, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat ust;
        // At the top of the filesystem ".." is the directory itself, so an unchanged device and
        // inode end the climb. A parent that cannot be opened ends it too, and the answer is then
        // no.
        bool climbed = up >= 0 && ::fstat(up, &ust) == 0 &&
                       !(ust.st_dev == st.st_dev && ust.st_ino == st.st_ino);
        ::close(here);
        if (!climbed) {
            if (up >= 0)
                ::close(up);
            return false;
        }
        here = up;
        st = ust;
    }
}

// A copy of the program, executable by everyone, in the sandbox's base
// directory (beside the drive, never on it).
std::string program_copy_in(const Sandbox& box)
{
    const std::string copy = box.base() + "/zunt";
    std::error_code ec;
    // A second run in the same sandbox finds the copy already there; without skip_existing that
    // would be an error.
    std::filesystem::copy_file(ZUNT_BINARY, copy, std::filesystem::copy_options::skip_existing,
                               ec);
    if (ec)
        throw std::runtime_error("copy " + std::string(ZUNT_BINARY) + " to " + copy + ": " +
                                 ec.message());
    if (::chmod(copy.c_str(), 0755) != 0)
        fail("chmod " + copy);
    return copy;
}

}  // namespace

bool reachable_by_others(const std::string& path)
{
    // Every directory from the root down must let others search it.
    std::filesystem::path p = real_path(path);
    for (std::filesystem::path dir = p; ; dir = dir.parent_path()) {
        struct stat st;
        if (::stat(dir.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0)
            return false;
        // The parent of "/" is "/" again, so the loop ends only after the root itself has been
        // tested.
        if (dir == dir.parent_path())
            return true;
    }
}

Sandbox::Sandbox()
{
    // Kept in resolved form because run_zunt compares the resolved drive with it.
    base_ = real_path(testing_support::make_temp_dir("zunt-hostile-"));
    // Other users (nobody, in the permission tests) must be able to
    // reach the drive.
    if (::chmod(base_.c_str(), 0755) != 0)
        fail("chmod " + base_);
    make_dir(drive());
    make_dir(outside());
}

Sandbox::~Sandbox()
{
    remove_tree(base_);
}

std::string RunResult::describe() const
{
    std::ostringstream os;
    // Errors longer than 20000 bytes are cut to their first and last 10000, so that a failed test
    // stays readable; of the standard output only the size is told.
    os << "status " << status << ", signal " << signal << (killed ? ", killed" : "")
       << ", peak RSS " << max_rss_kb << " kB\n--- standard error ---\n"
       << (err.size() > 20000 ? err.substr(0, 10000) + "\n[...]\n" + err.substr(err.size() - 10000)
                              : err)
       << "\n--- standard output: " << out.size() << " bytes";
    return os.str();
}

RunResult run_zunt(const Sandbox& box, const RunOptions& options)
{
    // Never start the program on anything but a sandbox's own drive, with
    // its working directory inside that drive.
    const std::string drive = real_path(box.drive());
    const std::string cwd = real_path(options.cwd.empty() ? drive : drive + "/" + options.cwd);
    // The drive must lie strictly below a base directory with the sandbox prefix, and the working
    // directory in the drive. A `cwd` of ".." resolves to the drive's parent and is refused. A
    // handle has no path to compare, so it is checked by climbing.
    if (!starts_with_dir(drive, box.base()) || drive == box.base() ||
        box.base().find("/zunt-hostile-") == std::string::npos || !starts_with_dir(cwd, drive) ||
        (options.cwd_fd >= 0 && !handle_inside(options.cwd_fd, drive)))
        throw std::logic_error("refusing to run zunt outside a sandbox drive: " + cwd);

    std::vector<std::string> env = child_environment(drive);
    // These pointers lead into the strings of `env`, which must stay unchanged until execve. The
    // array is built before the fork because the child may not allocate.
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    char arg0[] = "zunt";
    char* argv[] = {arg0, nullptr};
    // Another user may not be able to reach the build tree (a checkout in
    // a private home directory): that user gets a copy of the program in
    // the sandbox, which everyone may enter.
    std::string binary = ZUNT_BINARY;
    if (options.as_nobody)
        binary = program_copy_in(box);
    const char* program = binary.c_str();
#ifdef VALGRIND_BINARY
    // The exit code 99 sets an error found by valgrind apart from the program's own status.
    char vg0[] = "valgrind", vg1[] = "-q", vg2[] = "--error-exitcode=99",
         vg3[] = "--track-origins=yes";
    char* vg_argv[] = {vg0, vg1, vg2, vg3, binary.data(), nullptr};
#endif
    char** args = argv;
    // Where memcheck is not available the request is dropped and the program runs directly.
    if (options.memcheck && memcheck_available()) {
#ifdef VALGRIND_BINARY
        program = VALGRIND_BINARY;
        args = vg_argv;
#endif
    }

    uid_t uid = 0;
    gid_t gid = 0;
    // Looked up before the fork, as getpwnam is not async-signal-safe.
    if (options.as_nobody) {
        struct passwd* pw = ::getpwnam("nobody");
        if (pw == nullptr)
            throw std::runtime_error("no user nobody");
        uid = pw->pw_uid;
        gid = pw->pw_gid;
    }

    // Output goes to files rather than pipes, so the program cannot block on a full pipe while the
    // test merely waits for it.
    const std::string out_path = box.base() + "/zunt.out";
    const std::string err_path = box.base() + "/zunt.err";
    int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    int out_fd = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int err_fd = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (null_fd < 0 || out_fd < 0 || err_fd < 0)
        fail("open the program's standard files");

    pid_t pid = ::fork();
    if (pid < 0)
        fail("fork");
    if (pid == 0) {
        // Only async-signal-safe calls from here to execve.
        auto die = [](const char* what) {
            (void)!::write(2, what, std::strlen(what));
            ::_exit(125);
        };
        ::setsid();
        // The duplicates lack the close-on-exec flag and survive execve, while the originals
        // close. From here on a message of `die` lands in the error file, so a failed setup shows
        // as status 125 with its reason in `err`.
        if (::dup2(null_fd, 0) < 0 || ::dup2(out_fd, 1) < 0 || ::dup2(err_fd, 2) < 0)
            die("hostile: dup2\n");
        // A handle takes precedence over the path. This comes before the change of user, so the
        // program can start in a directory that nobody could not enter.
        if (options.cwd_fd >= 0 ? ::fchdir(options.cwd_fd) != 0 : ::chdir(cwd.c_str()) != 0)
            die("hostile: chdir\n");
        if (options.open_files > 0) {
            struct rlimit rl;
            ::getrlimit(RLIMIT_NOFILE, &rl);
            // Only the soft limit changes, and it is capped at the hard one, because setrlimit
            // refuses a soft limit above it.
            rl.rlim_cur = options.open_files < rl.rlim_max ? options.open_files : rl.rlim_max;
            if (::setrlimit(RLIMIT_NOFILE, &rl) != 0)
                die("hostile: setrlimit\n");
        }
        if (options.as_nobody) {
            // Groups go first and the user last: once the user is changed, the right to change
            // groups is gone.
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
                die("hostile: cannot become nobody\n");
        }
        ::execve(program, args, envp.data());
        die("hostile: execve failed\n");
    }
    ::close(null_fd);
    ::close(out_fd);
    ::close(err_fd);

    RunResult result;
    // The child is reaped before the files are read, so they hold everything it wrote.
    wait_for(pid, options.time_limit_s, result);
    result.out = slurp(out_path);
    result.err = slurp(err_path);
    return result;
}

std::vector<std::string> diagnostics(const std::string& err)
{
    // The empty needle is found in every line, so all lines with the program's prefix are
    // returned.
    return diagnostics_with(err, "");
}

std::vector<std::string> diagnostics_with(const std::string& err, std::string_view needle)
{
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("zunt: ") && line.find(needle) != std::string::npos)
            lines.push_back(line);
    return lines;
}

// Drops the diagnostics and joins the other lines with nothing between them, so a report broken
// over several lines becomes whole again. reports() therefore splits at the markers, not at line
// ends.
std::string console_text(const std::string& err)
{
    std::string text;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);)
        if (!line.starts_with("zunt: "))
            text += line;
    return text;
}

// Counts matches that do not overlap: "aa" occurs twice in "aaaa". The needle must not be empty,
// or the search would never advance.
std::size_t occurrences(std::string_view text, std::string_view needle)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(needle); at != std::string_view::npos;
         at = text.find(needle, at + needle.size()))
        ++n;
    return n;
}

// Finds where each report starts, then cuts the text from one start to the next. "DELETED ===>
// aNOT DELETED ===> b" gives "DELETED ===> a" and "NOT DELETED ===> b". Text before the first
// marker is left out.
std::vector<std::string> reports(const std::string& err)
{
    const std::string text = console_text(err);
    const std::string_view mark = "DELETED ===> ", refused = "NOT ";
    std::vector<std::size_t> starts;
    for (std::size_t at = text.find(mark); at != std::string::npos;
         at = text.find(mark, at + mark.size())) {
        // The length test comes first so that the subtraction cannot wrap around when the marker
        // stands at the very start.
        bool is_refusal = at >= refused.size() &&
                          text.compare(at - refused.size(), refused.size(), refused) == 0;
        starts.push_back(is_refusal ? at - refused.size() : at);
    }
    std::vector<std::string> out;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        std::size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
        std::string line = text.substr(starts[i], end - starts[i]);
        // Removes the padding after a report; spaces that end a file name go with it.
        line.erase(line.find_last_not_of(' ') + 1);
        out.push_back(line);
    }
    return out;
}

// A refusal begins with "NOT ", so the prefix test leaves it to not_deleted_count.
std::size_t deleted_count(const std::string& err)
{
    std::size_t n = 0;
    for (const std::string& line : reports(err))
        n += line.starts_with("DELETED ===> ");
    return n;
}

std::size_t not_deleted_count(const std::string& err)
{
    std::size_t n = 0;
    for (const std::string& line : reports(err))
        n += line.starts_with("NOT DELETED ===> ");
    return n;
}

// Accepts nothing but whole "\r\n" pairs. Empty output passes, and a lone "\n" fails by its odd
// length.
bool only_line_breaks(const std::string& out)
{
    if (out.size() % 2 != 0)
        return false;
    for (std::size_t i = 0; i < out.size(); i += 2)
        if (out[i] != '\r' || out[i + 1] != '\n')
            return false;
    return true;
}

std::string read_file(const std::string& path)
{
    return slurp(path);
}

// Maps each relative path to its type and contents, so equal snapshots mean the same names,
// permission bits, link targets and file bytes. Owners and times are not recorded. The iterator
// does not enter linked directories, so a link counts only by its target text.
Snapshot snapshot(const std::string& dir)
{
    namespace fs = std::filesystem;
    Snapshot snap;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir)) {
        struct stat st;
        if (::lstat(e.path().c_str(), &st) != 0)
            fail("lstat " + e.path().string());
        std::string rel = fs::relative(e.path(), dir).string();
        char mode[16];
        // The mask keeps the permission and set-id bits and drops the type: a file of mode 0644
        // holding "hi" is recorded as "file 644 hi".
        std::snprintf(mode, sizeof mode, "%o ", static_cast<unsigned>(st.st_mode & 07777));
        if (S_ISDIR(st.st_mode))
            snap[rel] = std::string("dir ") + mode;
        else if (S_ISLNK(st.st_mode))
            snap[rel] = "link -> " + fs::read_symlink(e.path()).string();
        else
            snap[rel] = std::string("file ") + mode + slurp(e.path());
    }
    return snap;
}

// Each file holds its own name, so a snapshot also shows when two of them have traded places.
// Names at three depths give a stray sweep something to remove on each level.
void fill_with_bait(const std::string& dir)
{
    make_dir(dir + "/sub/deeper");
    for (const char* name : {"x.bak", "y.tmp", "z.old", "w.cps", "v.$$$", ".hidden.bak",
                             "keep.txt", "sub/a.bak", "sub/deeper/b.tmp", "sub/deeper/c.OLD"})
        make_file(dir + "/" + name, 0644, std::string("bait ") + name);
}

// False in a sanitized build even with valgrind at hand, since the two cannot work on one process.
bool memcheck_available()
{
#if defined(VALGRIND_BINARY) && !defined(ZUNT_HOSTILE_SANITIZED)
    return true;
#else
    return false;
#endif
}

// Runs with `as_nobody` depend on this, because changing groups and user takes root's privileges.
bool running_as_root()
{
    return ::geteuid() == 0;
}

}  // namespace hostile
