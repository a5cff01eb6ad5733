// Removal of one file, by name, from the current directory; the host
// removes exactly the entry it looked at (host::remove_file).
#include "platform/remove.h"

#include <cstring>

#include "common/drives.h"
#include "common/core/failure.h"
#include "common/core/screen.h"
#include "common/search_state.h"
#include "host.h"

namespace platform {

int unlink(const char* name)
{
    // No removal starts before the report lines of the earlier ones have
    // been handed on, nor after a break.
    screen::safe_point();
    if (name == nullptr || *name == '\0' || std::strchr(name, '/') != nullptr ||
        std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return fail("not a file name");
    host::Directory* here = current_dir();
    if (here == nullptr)
        return -1;
    if (!host::is_open(*here))
        return fail("no longer there");
    if (!host::remove_file(*here, name))
        return -1;
    note_removed(name);
    return 0;
}

}  // namespace platform
