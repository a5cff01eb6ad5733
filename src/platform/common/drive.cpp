// Drives and the current directory of each drive, over the drive table
// (common/drives.h).
#include "platform/drive.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "common/core/failure.h"
#include "common/core/screen.h"
#include "common/drives.h"
#include "host.h"

namespace platform {

int getdisk()
{
    return current_drive_letter();
}

int setdisk(int drive)
{
    select_drive(drive);
    return std::max(current_drive_letter() + 1, host::drive_letters());
}

char* getcwd(char* buf, int size)
{
    const std::string& text = current_dir_text();
    if (buf == nullptr || size <= 0 || text.size() + 1 > static_cast<std::size_t>(size)) {
        fail("does not fit");
        return nullptr;
    }
    std::memcpy(buf, text.c_str(), text.size() + 1);
    return buf;
}

int chdir(const char* path)
{
    screen::safe_point();
    try {
        return change_dir(path);
    } catch (const std::bad_alloc&) {
        // Each move changes the drive table only once it has the memory
        // it needs: the current directory is as it was.
        return fail("not enough memory");
    }
}

}  // namespace platform
