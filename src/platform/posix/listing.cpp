// Reading a directory. On Linux the entries come straight from
// getdents64 on the directory's own handle, which needs no second
// descriptor and no stat; elsewhere through a DIR stream on a duplicate.
#include "posix/listing.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include "common/wildcard.h"
#include "posix/errors.h"
#include "posix/syscalls.h"
#include "posix/unique_fd.h"

namespace platform::posix {
namespace {

bool is_dot_entry(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Compares as the first eight bytes of the name compare (zeros past its
// end), so most comparisons in a sort need not look at the names.
std::uint64_t prefix_of(std::string_view name)
{
    unsigned char bytes[8] = {};
    std::memcpy(bytes, name.data(), name.size() < 8 ? name.size() : 8);
    std::uint64_t prefix = 0;
    for (unsigned char b : bytes)
        prefix = prefix << 8 | b;
    return prefix;
}

void add(Listing& out, const char* name, unsigned char type)
{
    if (is_dot_entry(name))
        return;
    std::string_view view(name);
    ListedEntry e;
    e.offset = static_cast<std::uint32_t>(out.names.size());
    e.length = static_cast<std::uint32_t>(view.size());
    e.ext_key = extension_key(view);
    e.prefix = prefix_of(view);
    e.type = type;
    out.names.append(name, view.size() + 1);  // with its terminator
    out.entries.push_back(e);
}

#ifdef __linux__
struct LinuxDirent64 {
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

// The handle is a fresh one that nothing has read yet: each level's
// directory is listed once.
bool read_entries(int fd, Listing& out)
{
    alignas(LinuxDirent64) char buf[32768];
    for (;;) {
        long n = sys.getdents64(fd, buf, sizeof buf);
        if (n == 0)
            return true;
        if (n < 0)
            return fail_errno(errno), false;
        // Most directories fit in one batch: size both from it, which
        // saves regrowing them entry by entry. (Records take at least 24
        // bytes, names less room than their records.) Larger ones grow
        // as vectors do.
        if (out.entries.empty()) {
            out.entries.reserve(static_cast<std::size_t>(n) / 24);
            out.names.reserve(static_cast<std::size_t>(n));
        }
        for (long pos = 0; pos < n;) {
            auto* d = reinterpret_cast<LinuxDirent64*>(buf + pos);
            add(out, d->d_name, d->d_type);
            pos += d->d_reclen;
        }
    }
}
#else
bool read_entries(int fd, Listing& out)
{
    UniqueFd dup(sys.openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dup.valid())
        return fail_errno(errno), false;
    DIR* dir = sys.fdopendir(dup.get());
    if (dir == nullptr)
        return fail_errno(errno), false;
    dup.release();
    bool ok = true;
    for (;;) {
        errno = 0;
        struct dirent* de = sys.readdir(dir);
        if (de == nullptr) {
            if (errno != 0)
                ok = fail_errno(errno) == 0;
            break;
        }
        add(out, de->d_name, de->d_type);
    }
    sys.closedir(dir);
    return ok;
}
#endif

}  // namespace

ListedEntry* Listing::find(std::string_view wanted)
{
    auto it = std::lower_bound(entries.begin(), entries.end(), wanted,
                               [this](const ListedEntry& e, std::string_view n) { return name(e) < n; });
    return it != entries.end() && name(*it) == wanted ? &*it : nullptr;
}

bool read_listing(int fd, Listing& out)
{
    bool ok = read_entries(fd, out);
    int err = errno;
    // Names are never equal and hold no zero byte, so equal prefixes
    // mean names longer than eight bytes: only those are compared whole.
    std::sort(out.entries.begin(), out.entries.end(), [&out](const ListedEntry& a, const ListedEntry& b) {
        return a.prefix != b.prefix ? a.prefix < b.prefix : out.name(a) < out.name(b);
    });
    errno = err;
    return ok;
}

}  // namespace platform::posix
