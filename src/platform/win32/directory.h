// Opening the directories of a drive, one name at a time.
//
// Every path handed to the system is a "\\?\" path: no length limit of
// 260, and no rewriting of the names in it (the system would otherwise
// drop trailing full stops and blanks, and treat "CON" or "a:b"
// specially). Each directory opened stays open, without delete sharing,
// while it is current or above the current one: nobody can rename,
// remove or replace it meanwhile, so its path keeps naming the very
// directory that was checked, and path-based calls below it are safe.
#pragma once

#include <string>
#include <string_view>

#include "host.h"

namespace platform::win32 {

using OpenDir = host::Directory;

// `dir` joined with `name`.
std::wstring join_path(std::wstring_view dir, std::wstring_view name);

// The system's name for the object open as `h`, from its volume's root
// ("\WORK\A.BAK"), or an empty text when it cannot tell.
std::wstring final_path_of(HANDLE h);

// Whether `final` is `dir_final` joined with `name` (letter case, and
// full stops and blanks at the end, aside), that is, whether what was
// opened by that name is the entry itself and not what a link leads to.
// When the system cannot name the directory, there is nothing to compare
// and the answer is yes; when it names the directory but not the entry,
// no.
bool is_entry_of(std::wstring_view final, std::wstring_view dir_final, std::wstring_view name);

// `name` as stored: the last name in `final` when it differs from `name`
// in letter case only, else `name` itself.
std::wstring stored_name(std::wstring_view final, std::wstring_view name);

// Opens the root of drive `letter` (0 for A:). Returns false, with the
// reason recorded, when it cannot be opened.
bool open_root(int letter, OpenDir& out);

// Opens the directory `name` in `parent`. A reparse point (a symbolic
// link, a junction, a mounted volume) is the edge of the drive and is
// not opened; so is a name that the system resolved to another entry (as
// Wine does with the host's symbolic links). Returns false, with the
// reason recorded.
bool open_subdir(const OpenDir& parent, std::wstring_view name, OpenDir& out);

}  // namespace platform::win32
