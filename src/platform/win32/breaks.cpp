// Breaks and the end on Windows: the system's own handling of Ctrl-C
// ends the process where it stands (the console's attribute put back
// first: console_window.cpp), so no break waits for a safe point.
#include <cstdlib>

#include "host_screen.h"

namespace platform::host {

bool break_received()
{
    return false;
}

void end_process(int status)
{
    std::exit(status);
}

}  // namespace platform::host
