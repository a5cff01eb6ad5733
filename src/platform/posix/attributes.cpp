// What a listed entry is: from the directory read's type where it
// tells, from a look at the entry where it does not (DT_UNKNOWN), and
// from a look at every file a search without the directory bit returns
// (for read-only, size and time). A search that admits directories
// leaves those empty: a look at every file of the drive would cost a
// stat each.
#include "posix/attributes.h"

#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "common/listing.h"
#include "host.h"
#include "platform/search.h"
#include "posix/entries.h"
#include "posix/syscalls.h"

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

namespace platform::host {

using posix::attributes_of;

int attributes(const Directory* dir, const Listing& listing, const ListedEntry& e)
{
    unsigned char type = e.facts.type;
    if (type == DT_UNKNOWN) {
        if (dir == nullptr)
            return -1;
        type = posix::entry_type(dir->fd.get(), listing.c_name(e), type);
        if (type == DT_UNKNOWN)
            return -1;
    }
    mode_t mode = type == DT_DIR ? S_IFDIR : type == DT_REG ? S_IFREG : type == DT_LNK ? S_IFLNK : S_IFIFO;
    return attributes_of(listing.name(e), mode | 0200);
}

bool describe(const Directory* dir, const Listing& listing, const ListedEntry& e, int mask, Found& found)
{
    if ((mask & attr_directory) != 0 || (found.attrib & attr_directory) != 0 || dir == nullptr)
        return true;
    // An entry that cannot be looked at (in a directory that may be
    // listed but not searched) is still returned, as listed; only one
    // that is gone is not.
    struct stat st;
    if (posix::sys.fstatat(dir->fd.get(), listing.c_name(e), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno != ENOENT;
    found.attrib = attributes_of(listing.name(e), st.st_mode);
    if (found.attrib < 0)
        return false;
    found.size = static_cast<long>(st.st_size);
    posix::dos_date_time(st.st_mtime, found.date, found.time);
    return true;
}

}  // namespace platform::host
