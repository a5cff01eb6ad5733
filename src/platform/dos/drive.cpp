// Drives and current directories: DOS keeps them itself, one current
// directory per drive.
#include "platform/drive.h"

#include <cstring>

#include "common/core/failure.h"
#include "dos/calls.h"
#include "dos/errors.h"

namespace platform {

using namespace dos;

int getdisk()
{
    Regs r;
    r.ax = 0x1900;
    int21(r);
    return r.ax & 0xFF;
}

int setdisk(int drive)
{
    Regs r;
    r.ax = 0x0E00;
    r.dx = static_cast<uint16_t>(drive & 0xFF);
    int21(r);
    return r.ax & 0xFF;  // the number of drive letters (LASTDRIVE)
}

char* getcwd(char* buf, int size)
{
    // DOS gives the path below the root without its leading backslash,
    // at most 63 characters and a terminator.
    char below[64];
    Regs r;
    r.ax = 0x4700;
    r.dx = 0;  // the current drive
    r.si = near(below);
    if (int21(r)) {
        fail_dos(r.ax);
        return nullptr;
    }
    size_t length = strlen(below);
    if (size < 0 || length + 4 > static_cast<size_t>(size)) {
        fail("does not fit");
        return nullptr;
    }
    buf[0] = static_cast<char>('A' + getdisk());
    buf[1] = ':';
    buf[2] = '\\';
    memcpy(buf + 3, below, length + 1);
    return buf;
}

int chdir(const char* path)
{
    // The longest directory text DOS can make current: "C:\" and 63
    // characters. DOS would call a longer one "path not found".
    if (path[0] != '\0' && path[1] == ':' && strlen(path) > 3 + 63)
        return fail("path too long");
    Regs r;
    r.ax = 0x3B00;
    r.dx = near(path);
    if (int21(r))
        return fail_dos(r.ax);
    return 0;
}

}  // namespace platform
