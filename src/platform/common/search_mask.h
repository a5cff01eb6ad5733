// The search mask rule: which entries a search's attribute mask admits.
#pragma once

#include "platform/search.h"

namespace platform {

// Whether an entry with attribute bits `attrib` passes the search mask
// `mask`: its hidden, system and directory bits must all be in the mask;
// read-only and archive never keep an entry out.
inline bool mask_admits(int attrib, int mask)
{
    constexpr int selective = attr_hidden | attr_system | attr_directory;
    return (attrib & selective & ~mask) == 0;
}

}  // namespace platform
