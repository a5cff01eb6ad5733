// The seam between the platform's policy and the system it runs on.
//
// What is policy is written once, in common/: the drive table and the
// current directory of each drive (common/drives.h), directory texts,
// searches and their filter (common/search.cpp) and removal's checks;
// the console, standard output and diagnostics are the freestanding
// core's, over the screen the host provides (host_screen.h). A host is a
// folder (posix/, win32/) that implements the few primitives below, over
// its own types in its "host_types.h" (the build puts that folder on the
// include path): a directory held open, what a listing tells of an
// entry, and the host's limits. Below them lies the seam's freestanding
// level, host_core.h and host_screen.h, which every host provides, DOS
// included.
//
// Every primitive that fails records its reason with fail() (or
// fail_at_drive_edge()) and returns false; last_error() then tells it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dir_names.h"
#include "host_core.h"
#include "host_screen.h"
#include "host_types.h"

namespace platform {

struct Listing;
struct ListedEntry;

namespace host {

// --- Drives ---------------------------------------------------------

// One drive found at start: its root, and the names from the root down
// to the directory the user is in (empty for a drive other than the
// current one).
struct StartDrive {
    int letter;
    Directory root;
    DirNames below;
};

// Finds the drives the process starts with and where the user is.
// Returns the current drive's letter; ends the program with status 2
// when the host's own settings cannot be used.
int find_drives(std::vector<StartDrive>& drives);

// Whether the host has drive `letter` (0 for A:), opened or not.
bool drive_exists(int letter);

// One past the last letter the host has a drive for.
int drive_letters();

// Opens drive `letter`, which find_drives did not give, at the directory
// the host keeps as that drive's current one (`below` its root).
bool open_drive(int letter, Directory& root, DirNames& below);

// Forgets what the host found at start, for tests.
void forget_drives();

// --- Directories ------------------------------------------------------

// Whether `dir` holds an open handle.
bool is_open(const Directory& dir);

// Opens the directory `name` (one name, never "." or "..") inside
// `parent`, on the drive whose root is `root`. Never through a symbolic
// link, never onto another filesystem (that is the drive's edge,
// recorded with fail_at_drive_edge()).
bool open_below(const Directory& root, const Directory& parent, const std::string& name,
                Directory& out);

// The name the system keeps for the directory just opened by `asked`
// (on a host whose names ignore letter case, the name in its own case).
std::string stored_name(const Directory& dir, const std::string& asked);

// A second handle on the open directory `dir`, one that nothing has
// read yet.
bool open_again(const Directory& dir, Directory& out);

// Closes the handle of `dir`, keeping what it takes to know the
// directory again when it is reopened.
void close(Directory& dir);

// Reopens the closed `dir` as the parent of the open `child`, or as
// `name` inside the open `parent`; only when what opens is the very
// directory recorded. The first fails quietly, the second with "moved".
bool reopen_as_parent(const Directory& root, const Directory& child, Directory& dir);
bool reopen_below(const Directory& root, const Directory& parent, const std::string& name,
                  Directory& dir);

// --- Listings and entries --------------------------------------------

// Reads every entry of `dir` into `out` with Listing::add (unsorted; "."
// and ".." as the host lists them). A directory that is gone reads as
// empty; a read that fails keeps what it read before.
bool read_listing(const Directory& dir, Listing& out);

// The names from a drive's root down to one of its directories, each as
// stored, taken only where they are wanted.
class NamesBelowRoot {
public:
    virtual std::size_t depth() const = 0;                  // 0 for the root
    virtual const std::string& name(std::size_t i) const = 0;  // i < depth(), from the root down

protected:
    ~NamesBelowRoot() = default;
};

// The sweep has just read `listing` from `dir`, which lies at `below`
// under `root`, the root of drive `letter` (0 for A:). A host may read
// ahead of the sweep from there; nothing it does changes what the sweep
// finds, removes or reports.
void listed(int letter, const Directory& root, const Directory& dir, const NamesBelowRoot& below,
            const Listing& listing);

// The attribute bits of a listed entry, or -1 when it is no file or
// directory in the DOS sense. `dir` is the entry's directory, or
// nullptr when it is not current.
int attributes(const Directory* dir, const Listing& listing, const ListedEntry& entry);

// What a search hands out for an entry: `attrib` comes in as the
// listing tells; the host fills in what it can for the search `mask`.
// Returns false when the entry has gone meanwhile and is passed over.
struct Found {
    int attrib;
    unsigned short time = 0;
    unsigned short date = 0;
    long size = 0;
};
bool describe(const Directory* dir, const Listing& listing, const ListedEntry& entry, int mask,
              Found& found);

// --- Start and the stack -------------------------------------------

// Runs once, before the first use of any service, so that a setting the
// host cannot use ends the program before anything is written or
// removed.
void start();

// The lowest address the stack of the calling thread may grow down to,
// or 0 when the host sets it no bound (the stack grows down).
std::uintptr_t stack_floor();

// --- Removal ------------------------------------------------------------

// Removes the file `name` (a plain name, not "." or "..") from `dir`:
// never a directory, never a read-only file, a symbolic link as the link.
bool remove_file(const Directory& dir, const char* name);

}  // namespace host
}  // namespace platform
