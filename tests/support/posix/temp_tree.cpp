/*
 * Builds files, links and fifos under a fresh temporary root and maps that root as drive C:
 * through environment variables. TempTree turns relative names into paths below its root and
 * removes the tree when destroyed. DriveScope works on state the whole process shares, the
 * ZUNT_DRIVE_ variables and the working directory, and resets the drive table after each change to
 * them.
 */
#include "temp_tree.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

#include "common/drives.h"
#include "files.h"
#include "posix/read_ahead.h"

namespace testing_support {
namespace {

void check(bool ok, const std::string& what)
{
    if (!ok)
        throw std::runtime_error(what);
}

}  // namespace

TempTree::TempTree() : root_(make_temp_dir("zunt-test-")) {}

TempTree::~TempTree()
{
    remove_tree(root_);
}

void TempTree::dir(const std::string& rel, mode_t mode) const
{
    make_dir(at(rel), mode);
}

void TempTree::file(const std::string& rel, mode_t mode, const std::string& content) const
{
    make_file(at(rel), mode, content, true);
}

void TempTree::symlink(const std::string& target, const std::string& rel) const
{
    make_symlink(target, at(rel));
}

void TempTree::fifo(const std::string& rel) const
{
    make_fifo(at(rel));
}

bool TempTree::exists(const std::string& rel) const
{
    // Qualified, because the member of the same name hides the free function here.
    return testing_support::exists(at(rel));
}

DriveScope::DriveScope(const std::string& root, const std::string& cwd)
{
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        ::unsetenv((std::string("ZUNT_DRIVE_") + letter).c_str());
    ::setenv("ZUNT_DRIVE_C", root.c_str(), 1);
    // Saved before the chdir below, since the destructor goes back to it.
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
