// Reading the current directory into a listing for its searches.
#include "common/drives.h"
#include "common/core/failure.h"
#include "common/listing.h"
#include "host.h"
#include "platform/diag.h"

namespace platform {

std::shared_ptr<Listing> read_current_listing(const host::Directory& dir)
{
    auto listing = std::make_shared<Listing>();
    if (!host::read_listing(dir, *listing)) {
        warn("%s: cannot be read", current_dir_text().c_str());
        note_trouble();
    }
    listing->sort();
    current_listing() = listing;
    return listing;
}

}  // namespace platform
