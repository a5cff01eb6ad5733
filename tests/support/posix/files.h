// Files for the tests' throwaway trees on a POSIX host, made and looked
// at without following a final symbolic link. Every failure throws
// std::runtime_error, naming the path and the reason.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

namespace testing_support {

// A fresh directory under $TMPDIR (else /tmp), named `prefix` and six
// random characters, by the path mkdtemp gives.
std::string make_temp_dir(std::string_view prefix);

// Makes the directory `path` and any missing parents, then gives it
// `mode`.
void make_dir(const std::string& path, mode_t mode = 0755);

// Makes the file `path` (parents too) holding `content`, then gives it
// `mode`. A file already there is an error, unless `replace`.
void make_file(const std::string& path, mode_t mode = 0644, std::string_view content = "x",
               bool replace = false);

void make_symlink(const std::string& target, const std::string& path);  // parents too
void make_fifo(const std::string& path);                               // parents too

// Whether `path` exists (lstat).
bool exists(const std::string& path);

// Removes `path` and everything below it, however deep, through handles:
// one directory open at a time, never through a symbolic link nor into
// another filesystem, write and search permission given back on the way.
void remove_tree(const std::string& path);
void remove_tree_at(int dirfd, const std::string& name);

}  // namespace testing_support
