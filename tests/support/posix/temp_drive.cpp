/*
 * Builds a throw-away drive and runs the program on it as a child process. DetachedRun's
 * constructor checks the directories, composes environment and command line and opens the streams
 * before it forks; the child then only arranges descriptors, limits and user, and calls execve.
 * While the child lives, signal() and kill_all() act on it; finish() waits for it and collects its
 * status and the output files beside the drive. They share pid_, which is positive while a child
 * is still to be waited for and -1 afterwards, when the destructor has nothing to do.
 */
#include "temp_drive.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#ifndef ZUNT_BINARY
#error "ZUNT_BINARY must name the program under test"
#endif

extern char** environ;

namespace fs = std::filesystem;

namespace testing_support {
namespace {

// TempDrive puts this at the front of its directory's name, and DetachedRun demands it there
// before it starts anything.
constexpr std::string_view temp_prefix = "zunt-test-";

[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Compares names only, so both paths must already be canonical. Against /t/C, the path /t/C/a
// gives "a" and is inside, /t/D gives "../D" and is not; /t/C itself gives "." and counts as
// inside.
bool inside(const fs::path& path, const fs::path& dir)
{
    const std::string rel = path.lexically_relative(dir).string();
    return !rel.empty() && rel != ".." && !rel.starts_with("../");
}

// Whether the directory open as `fd` is `dir` or lies below it: climbs
// through ".." until it meets `dir` or the top of the filesystem.
bool handle_inside(int fd, const fs::path& dir)
{
    struct stat top, st;
    if (::stat(dir.c_str(), &top) != 0 || ::fstat(fd, &st) != 0)
        return false;
    // A duplicate, so that the climb can close each handle it leaves without closing the caller's
    // `fd`.
    int here = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    for (;;) {
        // Device and inode together identify a directory without its path, so this works for one
        // too deep to be named.
        if (st.st_dev == top.st_dev && st.st_ino == top.st_ino) {
            ::close(here);
            return true;
        }
        int up = ::openat(here, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat ust;
        // At the top of the filesystem ".." is the directory itself, so an unchanged device and
        // inode mean that there is nowhere left to climb.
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

// The "=" belongs to the comparison: the name FOO matches "FOO=1" but not "FOOBAR=1".
bool named(std::string_view var, const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        if (var.starts_with(name + "="))
            return true;
    return false;
}

// The environment the program gets: the test's own, less every drive and
// the names `options` removes, plus drive C: and what `options` sets. A
// sanitizer that finds a fault aborts, so that its exit can never pass
// for the program's own exit status 1; LeakSanitizer cannot run under
// ptrace, so a traced program does without it.
std::vector<std::string> child_environment(const fs::path& root, const DetachedOptions& options)
{
    std::vector<std::string> env;
    std::string asan, ubsan;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string_view var = *e;
        if (var.starts_with("ZUNT_DRIVE_") || named(var, options.unset_env))
            continue;
        // Options already set are kept, in front of the ones added below: "verbosity=1" becomes
        // "verbosity=1:abort_on_error=1". The 13 and 14 are the lengths of the two prefixes with
        // their "=".
        if (var.starts_with("ASAN_OPTIONS="))
            asan = std::string(var.substr(13)) + ":";
        else if (var.starts_with("UBSAN_OPTIONS="))
            ubsan = std::string(var.substr(14)) + ":";
        else
            env.emplace_back(var);
    }
    env.push_back("ASAN_OPTIONS=" + asan + "abort_on_error=1" +
                  (options.wrapper.empty() ? "" : ":detect_leaks=0"));
    env.push_back("UBSAN_OPTIONS=" + ubsan + "halt_on_error=1:abort_on_error=1:print_stacktrace=1");
    env.push_back("ZUNT_DRIVE_C=" + root.string());
    for (const std::string& assignment : options.set_env)
        env.push_back(assignment);
    return env;
}

// A copy of the program, executable by everyone, in the drive's base
// directory (beside the drive, never on it).
std::string program_copy_in(const TempDrive& drive)
{
    const fs::path copy = drive.base() / "zunt";
    std::error_code ec;
    // With skip_existing, a second run on the same drive uses the copy already there.
    fs::copy_file(ZUNT_BINARY, copy, fs::copy_options::skip_existing, ec);
    if (ec)
        throw std::runtime_error("copy " + std::string(ZUNT_BINARY) + " to " + copy.string() +
                                 ": " + ec.message());
    if (::chmod(copy.c_str(), 0755) != 0)
        fail("chmod " + copy.string());
    return copy;
}

int open_sink(Sink sink, const fs::path& path, int closed_pipe)
{
    switch (sink) {
    case Sink::file:
        return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    case Sink::full_device:
        return ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    case Sink::closed_pipe:
        // A duplicate, because the caller closes `closed_pipe` itself and both streams may ask for
        // it.
        return ::fcntl(closed_pipe, F_DUPFD_CLOEXEC, 0);
    // The constructor handles this for standard output. For standard error there is nothing to
    // share, so the -1 ends in its "open" failure.
    case Sink::same_as_err:
        break;
    }
    return -1;
}

}  // namespace

TempDrive::TempDrive()
{
    // The drive's root is compared with the working directory the
    // program sees, which never goes through symbolic links; other users
    // (nobody, in the permission tests) must be able to reach it.
    base_ = fs::canonical(make_temp_dir(temp_prefix));
    if (::chmod(base_.c_str(), 0755) != 0)
        fail("chmod " + base_.string());
    make_dir(root());
    make_dir(outside());
}

TempDrive::~TempDrive()
{
    // An exception that leaves a destructor ends the whole process, so a failed clean-up is
    // swallowed.
    try {
        remove_tree(base_);
    } catch (...) {
    }
}

fs::path TempDrive::file(std::string_view rel, mode_t mode, std::string_view content)
{
    fs::path p = at(rel);
    make_file(p, mode, content);
    return p;
}

fs::path TempDrive::dir(std::string_view rel, mode_t mode)
{
    fs::path p = at(rel);
    make_dir(p, mode);
    return p;
}

fs::path TempDrive::symlink(std::string_view rel, const fs::path& target)
{
    fs::path p = at(rel);
    make_symlink(target, p);
    return p;
}

fs::path TempDrive::fifo(std::string_view rel)
{
    fs::path p = at(rel);
    make_fifo(p);
    return p;
}

fs::path TempDrive::outside_file(std::string_view rel)
{
    fs::path p = outside() / rel;
    make_file(p);
    return p;
}

fs::path TempDrive::outside_dir(std::string_view rel)
{
    fs::path p = outside() / rel;
    make_dir(p);
    return p;
}

bool TempDrive::exists(std::string_view rel) const
{
    // Qualified, since the plain name would find this member function instead.
    return testing_support::exists(at(rel));
}

std::vector<std::string> TempDrive::tree() const
{
    std::vector<std::string> out;
    std::error_code ec;
    // The iterator does not enter symbolic links to directories by default. An error ends the walk
    // early, and the entries gathered so far are returned.
    for (fs::recursive_directory_iterator it(root(), ec), end; !ec && it != end;
         it.increment(ec)) {
        std::string rel = it->path().lexically_relative(root()).string();
        std::error_code sec;
        // symlink_status looks at the link itself, so a link to a directory gets no trailing "/".
        if (it->symlink_status(sec).type() == fs::file_type::directory)
            rel += '/';
        out.push_back(rel);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string read_file(const fs::path& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string text;
    char buf[65536];
    // read gives 0 at the end and -1 on an error; either ends the loop, and the text read so far
    // is kept.
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    return text;
}

bool memcheck_available()
{
#if defined(VALGRIND_BINARY) && !defined(ZUNT_TESTS_SANITIZED)
    return true;
#else
    return false;
#endif
}

const std::string& strace_binary()
{
    // Initialized by the first call, so the probe runs once in the process and later calls return
    // the same answer.
    static const std::string usable = [] {
#ifdef STRACE_BINARY
        // Tracing `true` tests more than whether strace is installed: where ptrace is forbidden it
        // exits with an error, and the result is empty.
        const std::string probe = std::string(STRACE_BINARY) + " -qq -o /dev/null true >/dev/null 2>&1";
        if (std::system(probe.c_str()) == 0)
            return std::string(STRACE_BINARY);
#endif
        return std::string();
    }();
    return usable;
}

std::string Detached::describe() const
{
    std::ostringstream os;
    // Standard error above 20000 bytes is cut to its first and last 10000, so 25000 bytes lose the
    // middle 5000.
    os << "status " << status << ", signal " << signal << (killed ? ", killed" : "")
       << ", peak RSS " << max_rss_kb << " kB\n--- standard error ---\n"
       << (err.size() > 20000 ? err.substr(0, 10000) + "\n[...]\n" + err.substr(err.size() - 10000)
                              : err)
       << "\n--- standard output: " << out.size() << " bytes";
    return os.str();
}

DetachedRun::DetachedRun(const TempDrive& drive, const DetachedOptions& options)
    : drive_(drive), options_(options)
{
    // Never start the program on anything but a throw-away drive, with
    // its working directory inside that drive.
    const fs::path root = fs::canonical(drive.root());
    // canonical resolves links, so a `cwd` that is a link off the drive is judged by where it
    // really leads. It throws when the directory does not exist.
    const fs::path cwd = fs::canonical(options.cwd.empty() ? root : root / options.cwd);
    if (!inside(root, drive.base()) ||
        !drive.base().filename().string().starts_with(temp_prefix) ||
        (cwd != root && !inside(cwd, root)) ||
        (options.cwd_fd >= 0 && !handle_inside(options.cwd_fd, root)))
        throw std::logic_error("refusing to run zunt outside a throw-away drive: " +
                               cwd.string());

    std::vector<std::string> env = child_environment(root, options);
    // These pointers lead into the strings of `env`, which must stay unchanged until execve;
    // `argv` depends on `command` in the same way.
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    // Another user may not be able to reach the build tree (a checkout in
    // a private home directory): that user gets a copy of the program
    // beside the drive, which everyone may enter.
    std::vector<std::string> command = options.wrapper;
#ifdef VALGRIND_BINARY
    if (options.memcheck && memcheck_available())
        command.insert(command.end(),
                       {VALGRIND_BINARY, "-q", "--error-exitcode=99", "--track-origins=yes"});
#endif
    // as_nobody comes first: `program` is then not looked at, and the copy is of the program under
    // test.
    command.push_back(options.as_nobody       ? program_copy_in(drive)
                      : options.program.empty() ? std::string(ZUNT_BINARY)
                                                : options.program);
    // The program is the last word of the command here, after any wrapper. The canonical form is
    // needed because program() compares it with a /proc exe link, which has symbolic links
    // resolved.
    program_path_ = fs::canonical(command.back());
    std::vector<char*> argv;
    for (std::string& a : command)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    uid_t uid = 0;
    gid_t gid = 0;
    if (options.as_nobody) {
        // Looked up before the fork, because getpwnam may allocate and read files, which the child
        // must not do.
        struct passwd* pw = ::getpwnam("nobody");
        if (pw == nullptr)
            throw std::runtime_error("no user nobody");
        uid = pw->pw_uid;
        gid = pw->pw_gid;
    }

    // A pipe with no reader: its read end is closed before the program
    // starts.
    int gone[2];
    if (::pipe2(gone, O_CLOEXEC) != 0)
        fail("pipe");
    ::close(gone[0]);
    int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // Opened before standard output, which may duplicate it. The duplicate shares one file offset,
    // so the two streams append after each other instead of overwriting.
    int err_fd = open_sink(options.err, drive.base() / "stderr", gone[1]);
    int out_fd = options.out == Sink::same_as_err && err_fd >= 0
                     ? ::fcntl(err_fd, F_DUPFD_CLOEXEC, 0)
                     : open_sink(options.out, drive.base() / "stdout", gone[1]);
    ::close(gone[1]);
    if (null_fd < 0 || out_fd < 0 || err_fd < 0)
        fail("open the program's standard files");

    pid_ = ::fork();
    if (pid_ < 0)
        fail("fork");
    if (pid_ == 0) {
        // Only async-signal-safe calls from here to execve.
        auto die = [](const char* what) {
            (void)!::write(2, what, std::strlen(what));
            ::_exit(125);
        };
        ::setsid();
        // The originals are close-on-exec, but the copies dup2 makes are not, so the program keeps
        // descriptors 0, 1 and 2.
        if (::dup2(null_fd, 0) < 0 || ::dup2(out_fd, 1) < 0 || ::dup2(err_fd, 2) < 0)
            die("test: dup2\n");
        if (options.cwd_fd >= 0 ? ::fchdir(options.cwd_fd) != 0 : ::chdir(cwd.c_str()) != 0)
            die("test: chdir\n");
        if (options.open_files > 0) {
            struct rlimit rl;
            ::getrlimit(RLIMIT_NOFILE, &rl);
            // A soft limit above the hard one would make setrlimit fail, so it is cut: asking for
            // 4096 under a hard limit of 1024 gives 1024.
            rl.rlim_cur = options.open_files < rl.rlim_max ? options.open_files : rl.rlim_max;
            if (::setrlimit(RLIMIT_NOFILE, &rl) != 0)
                die("test: setrlimit\n");
        }
        if (options.address_space > 0) {
            struct rlimit rl = {options.address_space, options.address_space};
            if (::setrlimit(RLIMIT_AS, &rl) != 0)
                die("test: setrlimit\n");
        }
        if (options.file_size > 0) {
            struct rlimit rl = {options.file_size, options.file_size};
            if (::setrlimit(RLIMIT_FSIZE, &rl) != 0)
                die("test: setrlimit\n");
        }
        if (options.stack_size > 0) {
            struct rlimit rl;
            ::getrlimit(RLIMIT_STACK, &rl);
            rl.rlim_cur = options.stack_size;
            if (::setrlimit(RLIMIT_STACK, &rl) != 0)
                die("test: setrlimit\n");
        }
        // An ignored signal stays ignored across execve, whereas a handler would be reset.
        for (int sig : options.ignored)
            ::signal(sig, SIG_IGN);
        // After the limits and the directory change, which still run with the test's own rights.
        // The groups go before setuid, since an ordinary user may no longer change them.
        if (options.as_nobody) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
                die("test: cannot become nobody\n");
        }
        ::execve(argv[0], argv.data(), envp.data());
        die("test: execve failed\n");
    }
    ::close(null_fd);
    ::close(out_fd);
    ::close(err_fd);
}

DetachedRun::~DetachedRun()
{
    // After finish() the process is already reaped, and its number may belong to another one.
    if (pid_ <= 0)
        return;
    // The whole session: the wrapper and the program it started (a
    // tracer killed alone would let the program run on).
    ::kill(-pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
}

pid_t DetachedRun::program()
{
    // Without a wrapper the forked process itself becomes the program. With one, the child is
    // searched for once and then remembered.
    if (options_.wrapper.empty() || program_ > 0)
        return options_.wrapper.empty() ? pid_ : program_;
    // The wrapper's child that runs the program (a tracer may fork
    // helpers of its own first).
    const fs::path children = "/proc/" + std::to_string(pid_) + "/task/" +
                              std::to_string(pid_) + "/children";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        std::istringstream listed(read_file(children));
        for (pid_t child; listed >> child;) {
            std::error_code ec;
            // Between fork and execve a child's exe link still names the wrapper's binary, so that
            // child is passed over until a later round.
            if (fs::read_symlink("/proc/" + std::to_string(child) + "/exe", ec) == program_path_)
                return program_ = child;
        }
        if (std::chrono::steady_clock::now() > until)
            throw std::runtime_error("timed out waiting for the program to start");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void DetachedRun::signal(int sig)
{
    // With a wrapper, program() may first wait up to 30 seconds for the start, and throws after
    // that.
    if (::kill(program(), sig) != 0)
        fail("signal the program");
}

void DetachedRun::kill_all()
{
    // setsid made the child leader of a process group numbered like its pid; the minus sign
    // addresses that whole group.
    if (::kill(-pid_, SIGKILL) != 0)
        fail("kill the program");
}

std::string DetachedRun::err() const
{
    return read_file(drive_.base() / "stderr");
}

Detached DetachedRun::finish()
{
    Detached result;
    // A pidfd becomes readable when the process ends, so poll can wait for that with a time limit,
    // which wait4 does not offer.
    int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    if (pidfd >= 0) {
        pollfd p = {pidfd, POLLIN, 0};
        int n;
        do
            n = ::poll(&p, 1, options_.time_limit_s * 1000);
        while (n < 0 && errno == EINTR);
        // poll gives 0 only when the time is up. The wait below still follows, so the killed
        // process is reaped too.
        if (n == 0) {
            ::kill(-pid_, SIGKILL);
            result.killed = true;
        }
        ::close(pidfd);
    }
    int st = 0;
    struct rusage ru = {};
    while (::wait4(pid_, &st, 0, &ru) < 0 && errno == EINTR) {
    }
    // Set as soon as the child is reaped, before the reads below: if one of them throws, the
    // destructor must not signal a number that may be in use again.
    pid_ = -1;
    if (WIFEXITED(st))
        result.status = WEXITSTATUS(st);
    if (WIFSIGNALED(st))
        result.signal = WTERMSIG(st);
    result.max_rss_kb = ru.ru_maxrss;
    // Only a file can be read back. With same_as_err the output is in `err` and `out` stays empty.
    if (options_.out == Sink::file)
        result.out = read_file(drive_.base() / "stdout");
    if (options_.err == Sink::file)
        result.err = read_file(drive_.base() / "stderr");
    return result;
}

Detached run_detached(const TempDrive& drive, const DetachedOptions& options)
{
    // If finish() throws before the child is reaped, the destructor of `run` still kills the
    // session.
    DetachedRun run(drive, options);
    return run.finish();
}

}  // namespace testing_support
