#include "dos/streams.h"

#include "dos/calls.h"

namespace platform::dos {

bool is_console(uint16_t handle)
{
    Regs r;
    r.ax = 0x4400;
    r.bx = handle;
    if (int21(r))
        return false;
    return (r.dx & 0x82) == 0x82;  // a character device, the console's output
}

uint16_t write_handle(uint16_t handle, const char* data, size_t size)
{
    while (size > 0) {
        Regs r;
        r.ax = 0x4000;
        r.bx = handle;
        r.cx = static_cast<uint16_t>(size > 0x8000 ? 0x8000 : size);
        r.dx = near(data);
        if (int21(r))
            return r.ax;
        if (r.ax == 0)
            return 0x27;  // the disk is full
        data += r.ax;
        size -= r.ax;
    }
    return 0;
}

}  // namespace platform::dos
