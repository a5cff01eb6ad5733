// Reading a directory into the sweep's listing (see entries.h for how).
#include <cerrno>
#include <cstring>

#include "common/listing.h"
#include "host.h"
#include "posix/entries.h"
#include "posix/errors.h"

namespace platform::host {

// A directory removed by someone else since it was entered simply has
// nothing left to find.
bool read_listing(const Directory& dir, Listing& out)
{
    int err = posix::read_entries(
        dir.fd.get(),
        [&out](std::size_t bytes) {
            // Most directories fit in one batch: size both from it, which
            // saves regrowing them entry by entry. (Records take at least
            // 24 bytes, names less room than their records.) Larger ones
            // grow as vectors do.
            if (out.entries.empty() && bytes > 0)
                out.reserve(bytes / 24, bytes);
            return true;
        },
        [&out](const char* name, unsigned char type) { out.add(name, std::strlen(name), {type}); });
    if (err != 0)
        posix::fail_errno(err);
    return err == 0 || err == ENOENT;
}

}  // namespace platform::host
