// Opening the directories of a drive, one name at a time.
#pragma once

namespace platform::posix {

// Opens `name` inside `dirfd` as a directory, never through a symbolic
// link at its end, and with O_NOATIME where the kernel grants it to
// this caller. Records nothing: -1 with errno on failure. The caller
// checks that the handle lies on the mount it means.
int open_dir(int dirfd, const char* name);

#ifdef __linux__
// As open_dir, through openat2, with the kernel refusing any symbolic
// link and any mount point on the way.
int open_dir_confined(int dirfd, const char* name);

// Whether openat2 failing with `err` says the kernel cannot confine
// opens at all (an old kernel, or a filter that forbids the call).
bool kernel_cannot_confine(int err);
#endif

// Lets the next open try the kernel's own confinement again, after a
// test made it fail for good.
void forget_confinement();

}  // namespace platform::posix
