// Directory searches.
//
// findfirst lists the current directory of the current drive and returns
// its entries one by one, in the order of the bytes of their names (on
// DOS: in DOS's own order, and by DOS's own matching of 8.3 names), as
// far as the pattern and the attribute mask admit them. A search's state
// lives in its record and outlives any search started while it is open;
// removing the entry just returned never disturbs it.
#pragma once

namespace platform {

// Attribute bits of a directory entry, and of a search mask.
inline constexpr int attr_read_only = 0x01;
inline constexpr int attr_hidden = 0x02;
inline constexpr int attr_system = 0x04;
inline constexpr int attr_label = 0x08;
inline constexpr int attr_directory = 0x10;
inline constexpr int attr_archive = 0x20;

// Room for a host name and its terminator, in UTF-8: 255 bytes on a
// POSIX host, up to 765 for the 255 UTF-16 units of a Windows name; on
// DOS a NAME.EXT of at most 12 characters.
#ifdef __MSDOS__
inline constexpr int name_size = 13;
#else
inline constexpr int name_size = 768;
#endif

// An entry found. ff_name and the hidden, system and directory bits of
// ff_attrib are always filled in. What else is depends on the mask:
// - a search without attr_directory fills in every field: read-only,
//   archive, time, date and size (on POSIX each file is looked at as it
//   is returned, while its directory is current; an entry returned
//   after the search's directory was left is given as listed);
// - a search with attr_directory gives directories with only their
//   bits, and files as the directory's listing tells them: on POSIX
//   without read-only, time, date or size (0), which would take a look
//   at every file; on Win32 the listing tells all of them, and they are
//   filled in.
// In a subdirectory, "." and ".." are found too, as directories, when
// the mask admits their bits (on POSIX they are hidden too, as is every
// name that begins with a full stop).
struct ffblk {
    char ff_reserved[21];       // the platform's search state
    char ff_attrib;             // attribute bits of the entry found
    unsigned short ff_ftime;    // packed time: hours, minutes, seconds / 2
    unsigned short ff_fdate;    // packed date: years since 1980, month, day
    long ff_fsize;              // size in bytes
    char ff_name[name_size];    // the entry's full host name
};

// Starts a search of the current directory. An entry is admitted when
// its name matches `pattern` (wildcards * and ?, letter case ignored)
// and it has no hidden, system or directory bit that `attrib` lacks.
// Returns 0 with the first entry in `blk`, or -1 when there is none.
int findfirst(const char* pattern, ffblk* blk, int attrib);

// Returns 0 with the next entry of the search in `blk`, or -1 when there
// are no more; the search's state is released then.
int findnext(ffblk* blk);

}  // namespace platform
