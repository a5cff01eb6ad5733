// The drive settings: ZUNT_DRIVE_<L>=<dir> in the environment makes <dir>
// the root of drive L:. They are read and checked once, at the start,
// before anything is written or removed: a sweep must never take a
// setting it cannot use (an empty one, a misspelt name) for no setting,
// and so sweep the whole filesystem instead.
#pragma once

#include <array>
#include <string>

namespace platform::posix {

struct DriveSettings {
    std::array<std::string, 26> roots;  // the directory given for each letter, or empty
    bool any = false;                   // whether any drive is set
};

// Reads the settings from `env`, an array of NAME=value entries that
// ends with nullptr. Every variable whose name begins with ZUNT_DRIVE_,
// in any letter case, must be ZUNT_DRIVE_ and one letter A to Z, with a
// value that is not empty. Returns false at the first that is not, with `problem` set to
// the line that says which and why (without "zunt: ").
bool read_drive_settings(const char* const* env, DriveSettings& out, std::string& problem);

// The settings of this process's environment, read at the first call. A
// setting that cannot be used ends the program with status 2, after one
// line on standard error.
const DriveSettings& drive_settings();

// Forgets them, so that the next call reads the environment again. For
// tests.
void forget_drive_settings();

}  // namespace platform::posix
