// The seam's freestanding level: what every host, DOS included,
// provides to the freestanding core (common/core/). The hosted level,
// which POSIX and Win32 add over it, is host.h.
//
// Freestanding, like the core: no heap, no exceptions and no types of
// the C++ library.
#pragma once

namespace platform::host {

// Why a directory is the edge of the drive, in the host's own words:
// the reason fail_at_drive_edge() records (on POSIX another filesystem
// mounted inside the drive, on Win32 a reparse point; DOS mounts nothing
// inside a drive, so no failure there is the edge).
extern const char* const drive_edge_reason;

}  // namespace platform::host
