// Directory texts: parsing what a caller hands to chdir, resolving it
// against a drive's current directory, and formatting it back.
//
// Pure text work; opening the directories is the host layer's job.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "dir_names.h"

namespace platform {

struct PathText {
    int drive = -1;          // 0 for A:, or -1 when the text names none
    bool from_root = false;  // begins with a backslash after the drive
    DirNames parts;          // may hold "." and ".."
};

// Splits "C:\WORK\SUB", "\WORK", "..", "SUB\DIR" and the like; "\" and
// "/" both separate names. Returns nothing for an empty text, a drive
// that is not a letter, or an empty name between two separators.
std::optional<PathText> parse_path_text(std::string_view text);

// The names below the root that `path` leads to from `cwd` (the current
// directory of the drive it names). Returns nothing when ".." would
// climb above the root.
std::optional<DirNames> resolve_path(const DirNames& cwd, const PathText& path);

// "C:\" followed by `names` joined by "\".
std::string format_dir_text(int drive, const DirNames& names);

}  // namespace platform
