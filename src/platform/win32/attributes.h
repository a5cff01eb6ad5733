// How a Windows directory entry appears as a DOS entry.
#pragma once

#include <windows.h>

namespace platform::win32 {

// The reparse tag of a Unix-domain socket, which is no file in the DOS
// sense; the older headers do not name it.
inline constexpr DWORD reparse_tag_af_unix = 0x80000023;

// The DOS attribute bits of an entry with Windows attributes
// `attributes` (and `reparse_tag` when it is a reparse point), or -1 when
// it is no file or directory in the DOS sense (a socket). The five bits
// DOS knows are the very bits Windows keeps; a volume label is never an
// entry.
int attributes_of(DWORD attributes, DWORD reparse_tag);

// DOS packed date and time of a file time, in local time.
void dos_date_time(const FILETIME& when, unsigned short& date, unsigned short& time);

}  // namespace platform::win32
