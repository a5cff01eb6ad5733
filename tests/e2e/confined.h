// Running the program where a mistake can reach no real file: for the
// settings that, mishandled, would make it sweep the whole filesystem it
// was started on.
//
// The program runs in a mount namespace of its own in which every mount
// is read-only except one fresh tmpfs, which holds its working directory
// and every directory a setting names. Whatever it takes for its drive,
// it can change nothing but that tmpfs. Before the program starts, the
// namespace is checked to be so; the run is refused when it is not.
// This needs root (or the right to make mount namespaces) and is skipped
// otherwise.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace e2e {

struct ConfinedRun {
    std::string skipped;             // why it could not run, or empty
    std::string top;                 // the tmpfs's path
    int status = -1;                 // the exit status, or 128 + signal
    std::string out, err;            // standard output and standard error
    std::vector<std::string> tree;   // what the tmpfs holds afterwards, sorted,
                                     // directories with a trailing "/"
};

// What becomes of the start directory once the program's process is in it.
enum class StartDir { kept, removed };

// Runs the program with its working directory at `start` inside the
// tmpfs, after `fill` has made the files there (it is given the tmpfs's
// path), with no terminal and with the environment of the test less
// every ZUNT_DRIVE_ entry, plus `env` (NAME=value entries, in which "@"
// stands for the tmpfs's path). With StartDir::removed, `start` (made
// empty by `fill`) is removed after the process has made it its working
// directory, before the program starts.
ConfinedRun run_confined(const std::function<void(const std::string& top)>& fill,
                         const std::string& start, const std::vector<std::string>& env,
                         StartDir start_dir = StartDir::kept);

}  // namespace e2e
