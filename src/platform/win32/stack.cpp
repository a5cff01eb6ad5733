// The room of the thread's stack: the reserve the program was linked
// with, from its top down to its lowest page.
#include <cstdint>
#include <windows.h>

#include "host.h"

namespace platform::host {

std::uintptr_t stack_floor()
{
    ULONG_PTR low = 0, high = 0;
    ::GetCurrentThreadStackLimits(&low, &high);
    return static_cast<std::uintptr_t>(low);
}

}  // namespace platform::host
