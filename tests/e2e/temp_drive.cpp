#include "temp_drive.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace e2e {
namespace {

[[noreturn]] void fail(const std::string& what, const fs::path& path)
{
    throw std::runtime_error(what + " " + path.string() + ": " + std::strerror(errno));
}

void make_parents(const fs::path& path)
{
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec)
        throw std::runtime_error("cannot make " + path.parent_path().string() + ": " +
                                 ec.message());
}

void open_up(const fs::path& dir)
{
    ::chmod(dir.c_str(), 0700);
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code sec;
        if (it->symlink_status(sec).type() == fs::file_type::directory)
            open_up(it->path());
    }
}

}  // namespace

void make_file(const fs::path& path, mode_t mode, std::string_view content)
{
    make_parents(path);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        fail("cannot create", path);
    if (!content.empty() && ::write(fd, content.data(), content.size()) !=
                                static_cast<ssize_t>(content.size())) {
        ::close(fd);
        fail("cannot write", path);
    }
    ::close(fd);
    if (::chmod(path.c_str(), mode) != 0)
        fail("cannot chmod", path);
}

void make_dir(const fs::path& path, mode_t mode)
{
    make_parents(path);
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        fail("cannot make directory", path);
    if (::chmod(path.c_str(), mode) != 0)
        fail("cannot chmod", path);
}

void remove_tree(const fs::path& path)
{
    std::error_code ec;
    if (fs::symlink_status(path, ec).type() != fs::file_type::directory)
        return;
    open_up(path);
    fs::remove_all(path, ec);
}

TempDrive::TempDrive()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = (tmp != nullptr && *tmp != '\0' ? std::string(tmp) : "/tmp");
    pattern += "/zunt-e2e.XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        fail("cannot make a temporary directory from", pattern);
    // The drive's root is compared with the working directory the
    // program sees, which never goes through symbolic links.
    base_ = fs::canonical(pattern);
    make_dir(root());
    make_dir(outside());
}

TempDrive::~TempDrive()
{
    remove_tree(base_);
}

fs::path TempDrive::file(std::string_view rel, mode_t mode, std::string_view content)
{
    fs::path p = root() / rel;
    make_file(p, mode, content);
    return p;
}

fs::path TempDrive::dir(std::string_view rel, mode_t mode)
{
    fs::path p = root() / rel;
    make_dir(p, mode);
    return p;
}

fs::path TempDrive::symlink(std::string_view rel, const fs::path& target)
{
    fs::path p = root() / rel;
    make_parents(p);
    if (::symlink(target.c_str(), p.c_str()) != 0)
        fail("cannot make symbolic link", p);
    return p;
}

fs::path TempDrive::fifo(std::string_view rel)
{
    fs::path p = root() / rel;
    make_parents(p);
    if (::mkfifo(p.c_str(), 0644) != 0)
        fail("cannot make FIFO", p);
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
    struct stat st;
    return ::lstat((root() / rel).c_str(), &st) == 0;
}

std::vector<std::string> TempDrive::tree() const
{
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root(), ec), end; !ec && it != end;
         it.increment(ec)) {
        std::string rel = it->path().lexically_relative(root()).string();
        std::error_code sec;
        if (it->symlink_status(sec).type() == fs::file_type::directory)
            rel += '/';
        out.push_back(rel);
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace e2e
