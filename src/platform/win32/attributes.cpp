// What a listed entry is: all of it, attributes, size and time, comes
// with the listing itself.
#include "win32/attributes.h"

#include <climits>

#include "common/listing.h"
#include "host.h"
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

namespace platform::host {

int attributes(const Directory*, const Listing&, const ListedEntry& e)
{
    return win32::attributes_of(e.facts.attributes, e.facts.reparse_tag);
}

bool describe(const Directory*, const Listing&, const ListedEntry& e, int, Found& found)
{
    win32::dos_date_time(e.facts.written, found.date, found.time);
    // DOS sizes are 32 bits, and so is a long here.
    found.size = e.facts.size > LONG_MAX ? LONG_MAX : static_cast<long>(e.facts.size);
    return true;
}

}  // namespace platform::host
