// Opening the directories of a drive, one name at a time.
#pragma once

namespace platform::posix {

// Lets the next open try the kernel's own confinement again, after a
// test made it fail for good.
void forget_confinement();

}  // namespace platform::posix
