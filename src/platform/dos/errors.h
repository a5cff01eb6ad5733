// DOS error codes in the words every service reports them in.
#pragma once

#include <stdint.h>

namespace platform::dos {

const char* describe_dos_error(uint16_t code);

// Records the failure `code` (see common/failure.h); returns -1.
int fail_dos(uint16_t code);

}  // namespace platform::dos
