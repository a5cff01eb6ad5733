// Reading the current directory into a listing for its searches.
#include <new>

#include "common/drives.h"
#include "common/core/failure.h"
#include "common/listing.h"
#include "host.h"
#include "platform/diag.h"

namespace platform {

std::shared_ptr<Listing> read_current_listing(const host::Directory& dir)
{
    try {
        auto listing = std::make_shared<Listing>();
        if (!host::read_listing(dir, *listing)) {
            // What was read before the read failed is kept, and swept.
            warn(listing->entries.empty() ? "%s: cannot be read" : "%s: read only in part",
                 current_dir_text().c_str());
            note_trouble();
        }
        tell_listed(dir, *listing);
        listing->sort();
        current_listing() = listing;
        return listing;
    } catch (const std::bad_alloc&) {
        // What was read is freed as the exception leaves.
        return pass_over_for_want_of_memory();
    }
}

std::shared_ptr<Listing> pass_over_for_want_of_memory()
{
    // One listing with nothing in it stands for every directory passed
    // over so: making it takes no memory.
    static Listing nothing;
    std::shared_ptr<Listing> empty(std::shared_ptr<Listing>{}, &nothing);
    current_listing() = empty;
    fail("not enough memory");
    warn("%s: cannot be read", current_dir_text().c_str());
    note_trouble();
    return empty;
}

}  // namespace platform
