// The names a platform search returns, for tests that compare listings.
#pragma once

#include <string>
#include <vector>

#include "platform/search.h"

namespace testing_support {

using Names = std::vector<std::string>;

// The names a search of the current directory with `pattern` and `mask`
// returns, in the order it returns them.
inline Names search(const char* pattern, int mask)
{
    Names found;
    platform::ffblk blk;
    for (int done = platform::findfirst(pattern, &blk, mask); done == 0;
         done = platform::findnext(&blk))
        found.push_back(blk.ff_name);
    return found;
}

}  // namespace testing_support
