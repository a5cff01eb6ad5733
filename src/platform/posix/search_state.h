// What removal and tests need of the searches.
#pragma once

#include <cstddef>
#include <string_view>
#include <sys/types.h>

namespace platform::posix {

// The searches started and not yet run to their end.
std::size_t live_searches();

// Makes every search read its directory anew instead of sharing one
// listing per directory: the plain way, against which the shared one is
// checked.
void read_directory_for_every_search();

// Tells the searches of the current directory that `name` is gone, so
// that none of them returns it.
void note_removed(std::string_view name);

}  // namespace platform::posix
