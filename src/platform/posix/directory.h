// Opening the directories of a drive, one name at a time. These only
// open and say what happened (an errno value); they record nothing, so
// that the sweep's callers record what they are told and the read-ahead's
// readers, on their own threads, open the very same way.
#pragma once

#include "posix/identity.h"
#include "posix/unique_fd.h"

namespace platform::posix {

// Opens `name` inside `dirfd` as a directory, never through a symbolic
// link at its end, and with O_NOATIME where the kernel grants it to
// this caller: -1 with errno on failure. The caller checks that the
// handle lies on the mount it means.
int open_dir(int dirfd, const char* name);

// Opens `name` inside `dirfd` as a directory on the mount of `root`,
// never through a symbolic link, into `out`. `id` is filled when the
// identity had to be taken anyway; otherwise it is left unknown. Returns
// 0, or the errno value that says why not: EXDEV for a directory on
// another mount (the drive's edge).
int open_subdir(int dirfd, const char* name, const Identity& root, UniqueFd& out, Identity& id);

// Lets the next open try the kernel's own confinement again, after a
// test made it fail for good.
void forget_confinement();

}  // namespace platform::posix
