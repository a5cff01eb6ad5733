// What the other Win32 services need to know of the drive table.
#pragma once

#include <memory>
#include <string>

namespace platform::win32 {

struct Listing;
struct OpenDir;

// The current directory of the current drive, or nullptr when that
// drive could not be opened.
const OpenDir* current_dir();

// Whether that directory is its drive's root.
bool current_dir_is_root();

// Its directory text.
const std::string& current_dir_text();

// The listing of that directory, once a search has read it; it lasts
// while the directory stays current or an ancestor of the current one.
std::shared_ptr<Listing>& current_listing();

// Forgets every drive, so that the next call reads the working
// directory again. For tests.
void reset_drives();

}  // namespace platform::win32
