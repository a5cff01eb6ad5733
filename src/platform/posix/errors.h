// The reason of the last failure, shared by the POSIX services: errno
// values in a few words, on top of the host-independent failure state.
#pragma once

#include "common/core/failure.h"

namespace platform::posix {

// Records a failure described by an errno value; returns -1.
int fail_errno(int err);

// A few words for an errno value.
const char* describe_errno(int err);

}  // namespace platform::posix
