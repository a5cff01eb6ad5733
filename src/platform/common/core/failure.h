// The reason of the last failure and the trouble flag, which every
// service of a host sets and platform/diag.h and exit() read.
// Freestanding (see core/console_format.h).
#pragma once

namespace platform {

// Records a failure described in a few words; returns -1.
int fail(const char* reason);

// Records that a directory is no part of the drive (see at_drive_edge),
// giving host::drive_edge_reason as its reason; returns -1.
int fail_at_drive_edge();

// The last failure's reason ("no error" before any), and whether it
// was the edge of the drive: what last_error() and at_drive_edge() tell.
const char* failure_reason();
bool failed_at_drive_edge();

// Notes that a service has reported a failure of its own on standard
// error, which makes the exit status non-zero.
void note_trouble();
bool had_trouble();
void forget_trouble();  // for tests

// Notes that a setting or a drive cannot be used, which makes the exit
// status 2 however the program ends (short of a break).
void note_unusable();

// The least exit status the program may end with: 2 after
// note_unusable(), 1 after note_trouble(), else 0.
int least_status();

}  // namespace platform
