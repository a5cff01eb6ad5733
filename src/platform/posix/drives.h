// What the other POSIX services need to know of the drive table.
#pragma once

#include <memory>
#include <string>
#include <sys/types.h>

namespace platform::posix {

struct Listing;

// The handle of the current directory of the current drive, or -1 when
// that directory can no longer be opened.
int current_dir_fd();

// Whether that directory is its drive's root.
bool current_dir_is_root();

// Its directory text.
const std::string& current_dir_text();

// The listing of that directory, once a search has read it; it lasts
// while the directory stays current or an ancestor of the current one.
std::shared_ptr<Listing>& current_listing();

// Reads the drive settings and opens the drives, unless that has been
// done. Every other service does it at its first use.
void open_drives();

// Forgets every drive, so that the next call reads the environment and
// the working directory again. For tests.
void reset_drives();

// How many directory handles the current drive holds open at most
// besides its root, whatever the depth. For tests.
inline constexpr std::size_t open_levels_max = 64;

}  // namespace platform::posix
