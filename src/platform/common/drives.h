// What the other services need to know of the drive table.
#pragma once

#include <memory>
#include <string>

#include "host_types.h"

namespace platform {

struct Listing;

// The current directory of the current drive; nullptr, with the reason
// recorded, when that drive cannot be opened. Its handle is closed when
// the directory could no longer be opened (see chdir).
host::Directory* current_dir();

// That directory when `listing` is its listing; nullptr otherwise.
host::Directory* current_dir_of(const std::shared_ptr<Listing>& listing);

// Whether that directory is its drive's root.
bool current_dir_is_root();

// Its directory text.
const std::string& current_dir_text();

// The listing of that directory, once a search has read it; it lasts
// while the directory stays current or an ancestor of the current one.
std::shared_ptr<Listing>& current_listing();

// Tells the host that `listing` has just been read from `dir`, the
// current directory of the current drive (see host::listed).
void tell_listed(const host::Directory& dir, const Listing& listing);

// The current drive (0 for A:), and making `letter` current, when the
// host has it.
int current_drive_letter();
void select_drive(int letter);

// Makes `path` the current directory (chdir's work); what it allocates
// may throw std::bad_alloc.
int change_dir(const char* path);

// Finds and opens the drives, unless that has been done; every service
// that needs them does it at its first use.
void open_drives();

// Forgets every drive, so that the next call finds them afresh. For
// tests.
void reset_drives();

}  // namespace platform
