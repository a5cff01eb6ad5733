// The searches of a directory share the listing the first of them read.
// (The reference build of the program links another definition of
// listing_for_search, which reads the directory for every search.)
#include "common/drives.h"
#include "common/listing.h"

namespace platform {

std::shared_ptr<Listing> listing_for_search()
{
    std::shared_ptr<Listing>& cached = current_listing();
    if (cached)
        return cached;
    host::Directory* dir = current_dir();
    return dir != nullptr ? read_current_listing(*dir) : nullptr;
}

}  // namespace platform
