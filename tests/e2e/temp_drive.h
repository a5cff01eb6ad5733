// A throw-away drive for one test: a fresh directory whose "C" folder is
// the root of drive C:, next to an "outside" folder that is not on the
// drive, and room for the test's own files (tmux socket, exit status,
// redirected output) that the sweep never sees.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "files.h"

namespace e2e {

class TempDrive {
public:
    TempDrive();
    ~TempDrive();
    TempDrive(const TempDrive&) = delete;
    TempDrive& operator=(const TempDrive&) = delete;

    // The directory holding everything of this test.
    const std::filesystem::path& base() const { return base_; }
    // The host directory that is C:\.
    std::filesystem::path root() const { return base_ / "C"; }
    // A host directory beside the drive, not reachable from its root.
    std::filesystem::path outside() const { return base_ / "outside"; }

    // `rel` is relative to the root; missing parent directories are made.
    // Returns the host path.
    std::filesystem::path file(std::string_view rel, mode_t mode = 0644,
                               std::string_view content = "x");
    std::filesystem::path dir(std::string_view rel, mode_t mode = 0755);
    std::filesystem::path symlink(std::string_view rel, const std::filesystem::path& target);
    std::filesystem::path fifo(std::string_view rel);

    // The same, under outside().
    std::filesystem::path outside_file(std::string_view rel);
    std::filesystem::path outside_dir(std::string_view rel);

    // Whether `rel` (relative to the root) exists, without following a
    // final symbolic link.
    bool exists(std::string_view rel) const;

    // Every entry below the root, relative and sorted, directories with
    // a trailing "/".
    std::vector<std::string> tree() const;

private:
    std::filesystem::path base_;
};

// Files at host paths, parents included (tests/support/posix/files.h).
using testing_support::make_dir;
using testing_support::make_file;
using testing_support::remove_tree;

}  // namespace e2e
