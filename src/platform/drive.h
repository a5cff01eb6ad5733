// Drives and the current directory of each drive.
//
// A drive is a directory tree on one host filesystem, named by a letter.
// Each drive has a current directory, kept by the platform itself; the
// process's own working directory is never changed. A directory text is
// the drive letter, ":\" and the names below the root joined by "\",
// with no trailing "\" (the root is exactly "C:\").
#pragma once

#include <cstddef>

namespace platform {

// Room for a directory text and its terminator. The platform never
// enters a directory whose text would not fit. DOS's own directory
// texts are at most 66 characters ("C:\" and 63 below the root).
#ifdef __MSDOS__
inline constexpr std::size_t dir_text_size = 80;
#else
inline constexpr std::size_t dir_text_size = 2048;
#endif

// The current drive: 0 for A:, 1 for B:, 2 for C: and so on.
int getdisk();

// Makes `drive` the current drive. Returns the number of drives the
// platform knows of (the letters up to the last one configured).
int setdisk(int drive);

// Writes the directory text of the current directory of the current
// drive into `buf`. Returns `buf`, or nullptr when the text and its
// terminator do not fit in `size` bytes.
char* getcwd(char* buf, int size);

// Makes `path` the current directory of the drive it names (the current
// drive when it names none); the current drive does not change. `path`
// is a directory text, a path from the root ("\WORK"), or a path
// relative to that drive's current directory ("..", "SUB\DIR"). Never
// goes through a symbolic link nor onto another filesystem. Returns 0,
// or -1 with nothing changed.
int chdir(const char* path);

}  // namespace platform
