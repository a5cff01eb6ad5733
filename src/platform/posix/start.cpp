#include "posix/start.h"

#include "posix/breaks.h"
#include "posix/drive_config.h"
#include "posix/drives.h"

namespace platform::posix {

void start()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    catch_breaks();
    drive_settings();
    open_drives();
}

}  // namespace platform::posix
