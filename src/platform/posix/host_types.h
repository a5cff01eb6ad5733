// What the POSIX host holds for the hosted policy (see host.h).
#pragma once

#include <cstddef>

#include "posix/identity.h"
#include "posix/unique_fd.h"

namespace platform::host {

// A directory of a drive: its handle (closed for the far levels of a
// deep directory, to bound their number) and its identity, taken when it
// had to be or when the handle is closed.
struct Directory {
    posix::UniqueFd fd;
    posix::Identity id;
};

// What the directory read tells of an entry: its DT_* type.
struct EntryFacts {
    unsigned char type;
};

// How many directory handles a drive holds open at most besides its
// root, whatever the depth.
inline constexpr std::size_t open_levels_max = 64;

// The directory read gives no "." and "..": searches add them.
inline constexpr bool lists_dots = false;

}  // namespace platform::host
