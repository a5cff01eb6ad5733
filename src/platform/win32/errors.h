// The reason of the last failure, shared by the Win32 services: Win32
// error codes in a few words, on top of the host-independent failure
// state.
#pragma once

#include <windows.h>

#include "common/core/failure.h"

namespace platform::win32 {

// Records a failure described by a Win32 error code; returns -1.
int fail_win32(DWORD err);

// A few words for a Win32 error code, the same words the POSIX layer
// uses for the same cause.
const char* describe_win32(DWORD err);

}  // namespace platform::win32
