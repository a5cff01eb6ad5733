// The names of a directory's path below its drive's root, from the top
// down: what the seam (host.h) and the policy's directory texts
// (common/dir_text.h) both speak of.
#pragma once

#include <string>
#include <vector>

namespace platform {

using DirNames = std::vector<std::string>;

}  // namespace platform
