// The start of the POSIX platform, at the first use of any service:
// breaks are caught, and the drive settings read and checked and the
// drives opened, so that a setting or a drive that cannot be used ends
// the program (status 2) before anything is written or removed.
#include "common/drives.h"
#include "host.h"
#include "posix/breaks.h"
#include "posix/drive_config.h"

namespace platform::host {

void start()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    posix::catch_breaks();
    posix::drive_settings();
    open_drives();
}

}  // namespace platform::host
