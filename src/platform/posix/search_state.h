// What tests may ask of the search slots.
#pragma once

#include <cstddef>

namespace platform::posix {

// The searches started and not yet run to their end.
std::size_t live_searches();

}  // namespace platform::posix
