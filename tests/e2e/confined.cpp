// The namespace is made in a child of the test (the keeper), so that the
// test's own mounts are never touched: the keeper makes its mounts
// private, mounts the tmpfs, fills it, remounts every other mount
// read-only, checks in /proc/self/mountinfo that nothing writable is
// left but the tmpfs, and only then starts the program. It reports back
// through a pipe; the tmpfs goes with it.
#include "confined.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <sstream>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace e2e {
namespace {

struct MountEntry {
    std::string id, parent;
    std::string point;
    std::string options;  // the per-mount ones: "rw,nosuid,relatime"...
    bool covered = false; // another mount sits on the same point, above it
};

// mountinfo writes blanks, tabs, newlines and backslashes in paths as
// octal escapes.
std::string unescape(const std::string& s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size()) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 3), nullptr, 8));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::vector<MountEntry> mounts()
{
    std::vector<MountEntry> all;
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, parent, dev, root, point, options;
        fields >> id >> parent >> dev >> root >> point >> options;
        all.push_back({id, parent, unescape(point), options});
    }
    // A mount covered by another on the same point can be reached by no
    // path: only the one on top counts.
    for (MountEntry& m : all)
        for (const MountEntry& above : all)
            if (above.parent == m.id && above.point == m.point)
                m.covered = true;
    return all;
}

bool has_option(const std::string& options, const char* wanted)
{
    std::istringstream in(options);
    for (std::string o; std::getline(in, o, ',');)
        if (o == wanted)
            return true;
    return false;
}

// The flags to remount `m` with, read-only, keeping those the kernel may
// refuse to clear.
unsigned long read_only_flags(const MountEntry& m)
{
    unsigned long flags = MS_REMOUNT | MS_BIND | MS_RDONLY;
    if (has_option(m.options, "nosuid"))
        flags |= MS_NOSUID;
    if (has_option(m.options, "nodev"))
        flags |= MS_NODEV;
    if (has_option(m.options, "noexec"))
        flags |= MS_NOEXEC;
    if (has_option(m.options, "noatime"))
        flags |= MS_NOATIME;
    if (has_option(m.options, "nodiratime"))
        flags |= MS_NODIRATIME;
    if (has_option(m.options, "relatime"))
        flags |= MS_RELATIME;
    return flags;
}

std::vector<std::string> listing(const std::string& top)
{
    std::vector<std::string> out;
    for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator();
         ++it) {
        std::string rel = it->path().lexically_relative(top).string();
        if (rel == "zunt-stdout" || rel == "zunt-stderr")
            continue;
        out.push_back(rel + (it->is_directory() && !it->is_symlink() ? "/" : ""));
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void put(int fd, const std::string& s)
{
    std::string framed = std::to_string(s.size()) + "\n" + s;
    const char* p = framed.data();
    std::size_t left = framed.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n <= 0)
            return;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

bool take(std::istream& in, std::string& s)
{
    std::size_t size;
    if (!(in >> size) || in.get() != '\n')
        return false;
    s.resize(size);
    return static_cast<bool>(in.read(s.data(), static_cast<std::streamsize>(size)));
}

// The keeper's work: all of the above, reported on `report` as framed
// strings (a reason to skip, or the status, standard output, standard
// error and the listing).
void keep_confined(const std::string& top, int report,
                   const std::function<void(const std::string&)>& fill,
                   const std::string& start, std::vector<std::string> env, StartDir start_dir)
{
    auto skip = [report](const std::string& why) {
        put(report, "skip");
        put(report, why + (errno != 0 ? std::string(": ") + std::strerror(errno) : ""));
        ::_exit(0);
    };
    errno = 0;
    if (::unshare(CLONE_NEWNS) != 0)
        skip("cannot make a mount namespace");
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        skip("cannot make the mounts private");
    const char* size = "size=16m,mode=755";
    if (::mount("zunt-confined", top.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, size) != 0)
        skip("cannot mount a tmpfs");
    fill(top);
    // MS_BIND makes the remount change this namespace's mount alone,
    // never the filesystem under it.
    for (const MountEntry& m : mounts())
        if (m.point != top && !m.covered &&
            ::mount(nullptr, m.point.c_str(), nullptr, read_only_flags(m), nullptr) != 0)
            skip("cannot make " + m.point + " read-only");
    // The proof: nothing is writable but the tmpfs, and writing beside it
    // fails.
    errno = 0;
    for (const MountEntry& m : mounts())
        if (m.point != top && !m.covered && !has_option(m.options, "ro"))
            skip("still writable after remounting: " + m.point);
    const std::string probe = fs::path(top).parent_path() / "zunt-confined-probe";
    if (::mkdir(probe.c_str(), 0700) == 0 || errno != EROFS) {
        ::rmdir(probe.c_str());
        skip("the filesystem beside the tmpfs can still be written");
    }
    errno = 0;

    for (std::string& e : env)
        for (std::size_t at; (at = e.find('@')) != std::string::npos;)
            e.replace(at, 1, top);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string out = top + "/zunt-stdout", err = top + "/zunt-stderr";
    const std::string cwd = top + "/" + start;

    pid_t pid = ::fork();
    if (pid == 0) {
        int in = ::open("/dev/null", O_RDONLY);
        int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (::setsid() < 0 || ::chdir(cwd.c_str()) != 0 || in < 0 || o < 0 || e < 0 ||
            ::dup2(in, 0) < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0 ||
            (start_dir == StartDir::removed && ::rmdir(cwd.c_str()) != 0))
            ::_exit(126);
        char* argv[] = {const_cast<char*>(ZUNT_BINARY), nullptr};
        ::execve(ZUNT_BINARY, argv, envp.data());
        ::_exit(127);
    }
    int st = 0;
    while (pid > 0 && ::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    put(report, "ran");
    put(report, std::to_string(WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st)));
    put(report, slurp(out));
    put(report, slurp(err));
    std::string tree;
    for (const std::string& entry : listing(top))
        tree += entry + "\n";
    put(report, tree);
}

// Whatever goes wrong in the keeper ends it: it never returns into the
// test.
[[noreturn]] void keep(const std::string& top, int report,
                       const std::function<void(const std::string&)>& fill,
                       const std::string& start, const std::vector<std::string>& env,
                       StartDir start_dir)
{
    try {
        keep_confined(top, report, fill, start, env, start_dir);
    } catch (const std::exception& e) {
        put(report, "error");
        put(report, e.what());
    }
    ::_exit(0);
}

}  // namespace

ConfinedRun run_confined(const std::function<void(const std::string& top)>& fill,
                         const std::string& start, const std::vector<std::string>& env,
                         StartDir start_dir)
{
    ConfinedRun run;
    if (::geteuid() != 0) {
        run.skipped = "needs root, for a mount namespace with a tmpfs";
        return run;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/zunt-confined-XXXXXX";
    if (::mkdtemp(tmpl.data()) == nullptr)
        throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
    const std::string top = fs::canonical(tmpl).string();
    run.top = top;

    std::vector<std::string> full;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "ZUNT_DRIVE_", 11) != 0)
            full.emplace_back(*e);
    full.insert(full.end(), env.begin(), env.end());

    int pipefd[2];
    if (::pipe2(pipefd, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    pid_t keeper = ::fork();
    if (keeper == 0) {
        ::close(pipefd[0]);
        keep(top, pipefd[1], fill, start, full, start_dir);
    }
    ::close(pipefd[1]);
    std::string report;
    char buf[65536];
    for (ssize_t n; (n = ::read(pipefd[0], buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        report.append(buf, static_cast<std::size_t>(n));
    }
    ::close(pipefd[0]);
    int st = 0;
    while (::waitpid(keeper, &st, 0) < 0 && errno == EINTR) {
    }
    ::rmdir(top.c_str());  // the tmpfs went with the keeper's namespace

    std::istringstream in(report);
    std::string kind, status, tree;
    if (!take(in, kind))
        throw std::runtime_error("the keeper of the confined run reported nothing");
    if (kind == "skip") {
        take(in, run.skipped);
        return run;
    }
    if (kind == "error") {
        std::string what;
        take(in, what);
        throw std::runtime_error("the confined run failed: " + what);
    }
    if (!take(in, status) || !take(in, run.out) || !take(in, run.err) || !take(in, tree))
        throw std::runtime_error("the keeper of the confined run reported too little");
    run.status = std::stoi(status);
    std::istringstream lines(tree);
    for (std::string line; std::getline(lines, line);)
        run.tree.push_back(line);
    return run;
}

}  // namespace e2e
