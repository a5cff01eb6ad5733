// DOS handles 1 and 2: writing to them, what they are, and the end of
// the process, for the owner of the screen (host_screen.h).
#include "dos/streams.h"

#include "dos/calls.h"
#include "dos/errors.h"
#include "host_screen.h"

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

namespace platform::host {

using namespace dos;

bool stdout_buffered()
{
    Regs r;
    r.ax = 0x4400;
    r.bx = 1;
    // A handle DOS cannot tell about (one that is closed) is written at
    // once, so that the first line break finds out.
    return !int21(r) && (r.dx & 0x80) == 0;
}

const char* write_stdout(const char* data, size_t size)
{
    uint16_t err = dos::write_handle(1, data, size);
    if (err == 0)
        return nullptr;
    return err == 0x27 ? "disk full" : dos::describe_dos_error(err);
}

bool stderr_on_screen()
{
    return dos::is_console(2);
}

const char* diagnostic_line_end()
{
    return "\r\n";
}

// A diagnostic that cannot be written is lost; the sweep goes on.
const char* write_stderr(const char* data, size_t size)
{
    dos::write_handle(2, data, size);
    return nullptr;
}

void end_process(int status)
{
    Regs r;
    r.ax = static_cast<uint16_t>(0x4C00 | (status & 0xFF));
    int21(r);
    __builtin_unreachable();
}

}  // namespace platform::host
