// What removal and tests need of the searches.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// The searches started and not yet run to their end.
std::size_t live_searches();

// Tells the searches of the current directory that `name` is gone, so
// that none of them returns it.
void note_removed(std::string_view name);

}  // namespace platform
