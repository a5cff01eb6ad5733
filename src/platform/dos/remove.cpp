// File removal. The attributes are looked at first, as DOS itself does
// before it deletes: some DOS emulators would remove a read-only file.
#include "platform/remove.h"

#include "common/core/failure.h"
#include "dos/calls.h"
#include "dos/errors.h"

namespace platform {

using namespace dos;

int unlink(const char* name)
{
    Regs r;
    r.ax = 0x4300;  // get attributes
    r.dx = near(name);
    if (int21(r))
        return fail_dos(r.ax);
    if (r.cx & 0x18)  // a directory or the volume label
        return fail(r.cx & 0x10 ? "is a directory" : "not a file");
    if (r.cx & 0x01)
        return fail("read-only");
    r = Regs{};
    r.ax = 0x4100;
    r.dx = near(name);
    if (int21(r))
        return fail_dos(r.ax);
    return 0;
}

}  // namespace platform
