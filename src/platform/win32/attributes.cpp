#include "win32/attributes.h"

#include "platform/search.h"

namespace platform::win32 {

int attributes_of(DWORD attributes, DWORD reparse_tag)
{
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) && reparse_tag == reparse_tag_af_unix)
        return -1;
    constexpr DWORD kept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                           FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_ARCHIVE;
    static_assert(FILE_ATTRIBUTE_READONLY == attr_read_only && FILE_ATTRIBUTE_HIDDEN == attr_hidden &&
                  FILE_ATTRIBUTE_SYSTEM == attr_system && FILE_ATTRIBUTE_DIRECTORY == attr_directory &&
                  FILE_ATTRIBUTE_ARCHIVE == attr_archive);
    return static_cast<int>(attributes & kept);
}

void dos_date_time(const FILETIME& when, unsigned short& date, unsigned short& time)
{
    FILETIME local;
    WORD d, t;
    if (!::FileTimeToLocalFileTime(&when, &local) || !::FileTimeToDosDateTime(&local, &d, &t)) {
        date = (1 << 5) | 1;  // 1980-01-01, the earliest DOS date
        time = 0;
        return;
    }
    date = d;
    time = t;
}

}  // namespace platform::win32
