// Breaks on Windows: the system's own handling ends the process where
// it stands, and nothing is held that would have to be written first.
#include "host.h"

namespace platform::host {

void safe_point() {}
void end_by_break() {}

}  // namespace platform::host
