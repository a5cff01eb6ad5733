#include "posix/start.h"

#include "common/drives.h"
#include "posix/breaks.h"
#include "posix/drive_config.h"

namespace platform::posix {

void start()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    catch_breaks();
    drive_settings();
    platform::open_drives();
}

}  // namespace platform::posix
