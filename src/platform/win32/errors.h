// The reason of the last failure, shared by the Win32 services.
#pragma once

#include <windows.h>

namespace platform::win32 {

// Records a failure described by a Win32 error code; returns -1.
int fail_win32(DWORD err);

// Records a failure described in a few words; returns -1.
int fail(const char* reason);

// Records that a directory is no part of the drive (a reparse point:
// a link, a junction or another volume mounted there); returns -1.
int fail_at_drive_edge();

// Notes that a service has reported a failure of its own on standard
// error, which makes the exit status non-zero.
void note_trouble();
bool had_trouble();
void forget_trouble();  // for tests

// A few words for a Win32 error code, the same words the POSIX layer
// uses for the same cause.
const char* describe_win32(DWORD err);

}  // namespace platform::win32
