// The reason of the last failure, shared by the POSIX services.
#pragma once

namespace platform::posix {

// Records a failure described by an errno value; returns -1.
int fail_errno(int err);

// Records a failure described in a few words; returns -1.
int fail(const char* reason);

// Records that a directory is another filesystem; returns -1.
int fail_at_drive_edge();

// Notes that a service has reported a failure of its own on standard
// error, which makes the exit status non-zero.
void note_trouble();
bool had_trouble();
void forget_trouble();  // for tests

// A few words for an errno value.
const char* describe_errno(int err);

}  // namespace platform::posix
