#include "temp_tree.h"

#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <ftw.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "common/drives.h"
#include "posix/read_ahead.h"

namespace testing_support {
namespace {

void check(bool ok, const std::string& what)
{
    if (!ok)
        throw std::runtime_error(what);
}

int make_writable(const char* path, const struct stat* st, int type, struct FTW*)
{
    if (type == FTW_D || type == FTW_DNR || (type == FTW_F && S_ISDIR(st->st_mode)))
        ::chmod(path, 0700);
    return 0;
}

}  // namespace

TempTree::TempTree()
{
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/zunt-test-XXXXXX";
    check(::mkdtemp(tmpl.data()) != nullptr, "mkdtemp");
    root_ = tmpl;
}

TempTree::~TempTree()
{
    ::nftw(root_.c_str(), make_writable, 32, FTW_PHYS);
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

void TempTree::dir(const std::string& rel, mode_t mode) const
{
    std::filesystem::create_directories(at(rel));
    check(::chmod(at(rel).c_str(), mode) == 0, "chmod " + rel);
}

void TempTree::file(const std::string& rel, mode_t mode, const std::string& content) const
{
    int fd = ::open(at(rel).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    check(fd >= 0, "create " + rel);
    check(::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size()),
          "write " + rel);
    ::close(fd);
    check(::chmod(at(rel).c_str(), mode) == 0, "chmod " + rel);
}

void TempTree::symlink(const std::string& target, const std::string& rel) const
{
    check(::symlink(target.c_str(), at(rel).c_str()) == 0, "symlink " + rel);
}

void TempTree::fifo(const std::string& rel) const
{
    check(::mkfifo(at(rel).c_str(), 0644) == 0, "mkfifo " + rel);
}

bool TempTree::exists(const std::string& rel) const
{
    struct stat st;
    return ::lstat(at(rel).c_str(), &st) == 0;
}

DriveScope::DriveScope(const std::string& root, const std::string& cwd)
{
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        ::unsetenv((std::string("ZUNT_DRIVE_") + letter).c_str());
    ::setenv("ZUNT_DRIVE_C", root.c_str(), 1);
    saved_cwd_ = std::filesystem::current_path().string();
    if (!cwd.empty())
        check(::chdir(cwd.c_str()) == 0, "chdir " + cwd);
    platform::reset_drives();
    // Tests in this process swap the system-call table under the
    // services; readers on other threads would meet their faults too.
    platform::posix::turn_read_ahead_off();
}

DriveScope::~DriveScope()
{
    (void)!::chdir(saved_cwd_.c_str());
    ::unsetenv("ZUNT_DRIVE_C");
    platform::reset_drives();
}

}  // namespace testing_support
