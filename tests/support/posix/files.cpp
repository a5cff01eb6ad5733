/*
 * Makes and removes the entries of throwaway trees. The makers create missing parents first and
 * turn a failing call into an exception; files and directories get their exact mode last. Removal
 * is a loop, not a recursion: it walks down and up through directory handles, deletes
 * non-directories while it lists, and returns quietly when something cannot be removed.
 */
#include "files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace testing_support {
namespace {

[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

constexpr int dir_flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

void make_parents(const std::string& path)
{
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // A bare name such as "a" has an empty parent path, so there is nothing to make.
    if (parent.empty())
        return;
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    if (ec)
        throw std::runtime_error("mkdir " + parent.string() + ": " + ec.message());
}

}  // namespace

std::string make_temp_dir(std::string_view prefix)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" +
                          std::string(prefix) + "XXXXXX";
    // mkdtemp overwrites the six X's in place, so `pattern` then holds the real path.
    if (::mkdtemp(pattern.data()) == nullptr)
        fail("mkdtemp " + pattern);
    return pattern;
}

void make_dir(const std::string& path, mode_t mode)
{
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec)
        throw std::runtime_error("mkdir " + path + ": " + ec.message());
    // The umask does not apply to chmod, so the directory gets exactly `mode`; parents made on the
    // way keep the default one.
    if (::chmod(path.c_str(), mode) != 0)
        fail("chmod " + path);
}

void make_file(const std::string& path, mode_t mode, std::string_view content, bool replace)
{
    make_parents(path);
    // O_EXCL makes an existing file an error, O_TRUNC empties it instead.
    int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (replace ? O_TRUNC : O_EXCL);
    // Created writable by its owner; a mode such as 0444 is set only once the content is in.
    int fd = ::open(path.c_str(), flags, 0600);
    if (fd < 0)
        fail("create " + path);
    if (!content.empty() &&
        ::write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
        ::close(fd);
        fail("write " + path);
    }
    ::close(fd);
    if (::chmod(path.c_str(), mode) != 0)
        fail("chmod " + path);
}

void make_symlink(const std::string& target, const std::string& path)
{
    make_parents(path);
    if (::symlink(target.c_str(), path.c_str()) != 0)
        fail("symlink " + path);
}

void make_fifo(const std::string& path)
{
    make_parents(path);
    if (::mkfifo(path.c_str(), 0644) != 0)
        fail("mkfifo " + path);
}

bool exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

void remove_tree(const std::string& path)
{
    remove_tree_at(AT_FDCWD, path);
}

void remove_tree_at(int parent, const std::string& name)
{
    struct stat st;
    if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (!S_ISDIR(st.st_mode)) {
        ::unlinkat(parent, name.c_str(), 0);
        return;
    }
    // A subdirectory whose st_dev differs from this one is a mount point and is not entered.
    const dev_t dev = st.st_dev;
    ::fchmodat(parent, name.c_str(), 0700, 0);
    int fd = ::openat(parent, name.c_str(), dir_flags);
    if (fd < 0)
        return;

    // The way down from `name`: one directory open at a time, each
    // level's name and the subdirectories there that cannot be removed
    // (another filesystem mounted on them, say), so they are not tried
    // again.
    struct Level {
        std::string name;
        std::set<std::string> stuck;
    };
    std::vector<Level> path;
    std::set<std::string> top_stuck;
    for (;;) {
        // Taken anew each round, because a change to `path` can leave an earlier reference
        // dangling.
        std::set<std::string>& stuck = path.empty() ? top_stuck : path.back().stuck;
        std::string sub;
        // A second open gives the stream its own handle and read position: closedir closes that
        // one, `fd` stays usable, and each round lists from the start.
        int list_fd = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR* d = list_fd >= 0 ? ::fdopendir(list_fd) : nullptr;
        if (d == nullptr && list_fd >= 0)
            ::close(list_fd);
        while (d != nullptr) {
            errno = 0;
            struct dirent* e = ::readdir(d);
            if (e == nullptr)
                break;
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
                continue;
            struct stat est;
            if (::fstatat(fd, e->d_name, &est, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            // Only the first usable subdirectory is kept; the others wait for a later round at
            // this level.
            if (!S_ISDIR(est.st_mode))
                ::unlinkat(fd, e->d_name, 0);
            else if (sub.empty() && est.st_dev == dev && !stuck.count(e->d_name))
                sub = e->d_name;
        }
        if (d != nullptr)
            ::closedir(d);
        if (!sub.empty()) {
            ::fchmodat(fd, sub.c_str(), 0700, 0);
            int down = ::openat(fd, sub.c_str(), dir_flags);
            if (down >= 0) {
                ::close(fd);
                fd = down;
                path.push_back({sub, {}});
            } else {
                // Without this the next round would choose the same name again and the loop would
                // not end.
                stuck.insert(sub);
            }
            continue;
        }
        if (path.empty()) {
            ::close(fd);
            ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
            return;
        }
        int up = ::openat(fd, "..", dir_flags);
        ::close(fd);
        if (up < 0)
            return;
        std::string done = path.back().name;
        path.pop_back();
        // With a/b below the top, the round that finds b empty opens a through "..", removes b
        // from there, and the next round lists a again.
        if (::unlinkat(up, done.c_str(), AT_REMOVEDIR) != 0)
            (path.empty() ? top_stuck : path.back().stuck).insert(done);
        fd = up;
    }
}

}  // namespace testing_support
