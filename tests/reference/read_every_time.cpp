// Linked into the reference build of the program in place of the
// platform's own listing_for_search: every search reads its directory
// anew, through a handle of its own, and nothing reads ahead of the sweep.
#include "common/drives.h"
#include "common/listing.h"
#include "host.h"
#include "posix/read_ahead.h"

namespace platform {
namespace {

const bool plain = (posix::turn_read_ahead_off(), true);

}  // namespace

std::shared_ptr<Listing> listing_for_search()
{
    host::Directory* dir = current_dir();
    if (dir == nullptr)
        return nullptr;
    host::Directory fresh;
    host::open_again(*dir, fresh);
    return read_current_listing(fresh);
}

}  // namespace platform
