#include "posix/attributes.h"

#include <ctime>
#include <sys/stat.h>

#include "platform/search.h"

namespace platform::posix {

int attributes_of(std::string_view name, mode_t mode)
{
    int attrib;
    if (S_ISDIR(mode))
        attrib = attr_directory;
    else if (S_ISREG(mode))
        attrib = attr_archive | ((mode & 0222) == 0 ? attr_read_only : 0);
    else if (S_ISLNK(mode))
        attrib = attr_archive;
    else
        return -1;
    if (!name.empty() && name.front() == '.')
        attrib |= attr_hidden;
    return attrib;
}

void dos_date_time(time_t when, unsigned short& date, unsigned short& time)
{
    struct tm tm;
    if (localtime_r(&when, &tm) == nullptr || tm.tm_year < 80) {
        date = (1 << 5) | 1;  // 1980-01-01, the earliest DOS date
        time = 0;
        return;
    }
    int year = tm.tm_year - 80;
    if (year > 127)
        year = 127;
    date = static_cast<unsigned short>((year << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    time = static_cast<unsigned short>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
}

}  // namespace platform::posix
