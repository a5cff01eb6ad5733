#include "dos/errors.h"

#include "common/core/failure.h"
#include "host_core.h"

namespace platform {

// DOS has no filesystems mounted inside a drive: no failure is the edge
// of the drive.
const char* const host::drive_edge_reason = "on another drive";

namespace dos {

const char* describe_dos_error(uint16_t code)
{
    switch (code) {
    case 2:                                     // file not found
    case 3: return "no longer there";           // path not found
    case 4: return "too many open files";
    case 5: return "permission denied";         // access denied
    case 6: return "not open";                  // invalid handle
    case 8: return "out of memory";
    case 15: return "no such drive";
    case 16: return "current directory";        // the drive's own, not removable
    case 18: return "no more entries";
    case 19: return "read-only filesystem";     // write-protected disk
    case 21: return "drive not ready";
    case 23:                                    // data error (CRC)
    case 25:                                    // seek error
    case 27:                                    // sector not found
    case 29:                                    // write fault
    case 30:                                    // read fault
    case 31: return "input/output error";       // general failure
    case 32: return "in use";                   // sharing violation
    case 33: return "in use";                   // lock violation
    default: break;
    }
    // "error N" for the rest.
    static char words[12] = "error ";
    char digits[6];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + code % 10);
        code = static_cast<uint16_t>(code / 10);
    } while (code != 0);
    int at = 6;
    while (n > 0)
        words[at++] = digits[--n];
    words[at] = '\0';
    return words;
}

int fail_dos(uint16_t code)
{
    return fail(describe_dos_error(code));
}

}  // namespace dos
}  // namespace platform
