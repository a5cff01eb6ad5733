// The readers' own reading, on their threads: opening a subdirectory as
// the sweep would (never through a link, never onto another mount) and
// reading the names of its subdirectories. Nothing here touches what
// the readers share but the atomics, and nothing records an error: what
// a reader cannot read, the sweep reads for itself.
#include <cerrno>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <queue>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "posix/directory.h"
#include "posix/entries.h"
#include "posix/read_ahead_keys.h"
#include "posix/read_ahead_state.h"
#include "posix/syscalls.h"

namespace platform::posix {
namespace {

// Where a directory handle lies: its device and, where the host tells,
// its mount. Fails for anything but a directory.
struct Place {
    dev_t dev = 0;
    std::uint64_t mount = 0;  // 0 when the host does not tell
};

bool place_of(int fd, Place& place)
{
#if defined(__linux__) && defined(STATX_MNT_ID)
    struct statx stx;
    if (sys.statx(fd, "", AT_EMPTY_PATH, STATX_TYPE | STATX_MNT_ID, &stx) == 0) {
        place.dev = makedev(stx.stx_dev_major, stx.stx_dev_minor);
        place.mount = (stx.stx_mask & STATX_MNT_ID) ? stx.stx_mnt_id : 0;
        return S_ISDIR(stx.stx_mode);
    }
    if (errno != ENOSYS)
        return false;
#endif
    struct stat st;
    if (sys.fstat(fd, &st) != 0)
        return false;
    place.dev = st.st_dev;
    place.mount = 0;
    return S_ISDIR(st.st_mode);
}

bool same_place(const Place& a, const Place& b)
{
    return a.dev == b.dev && (a.mount == 0 || b.mount == 0 || a.mount == b.mount);
}

}  // namespace

long waits_so_far()
{
#ifdef RUSAGE_THREAD
    struct rusage ru;
    if (sys.getrusage(RUSAGE_THREAD, &ru) == 0)
        return ru.ru_nvcsw;
#endif
    return -1;
}

UniqueFd ReadAhead::State::open_child(int dirfd, const char* name)
{
#ifdef __linux__
    if (kernel_confines.load(std::memory_order_relaxed)) {
        int fd = open_dir_confined(dirfd, name);
        if (fd >= 0)
            return UniqueFd(fd);
        if (!kernel_cannot_confine(errno))
            return {};
        kernel_confines.store(false, std::memory_order_relaxed);
    }
#endif
    UniqueFd child(open_dir(dirfd, name));
    Place here, parent;
    if (!child.valid() || !place_of(child.get(), here) || !place_of(dirfd, parent) ||
        !same_place(here, parent))
        return {};  // another mount is closed unread
    return child;
}

// Reads the directory open as `fd` to its end, keeping in `r` the
// smallest names_per_dir names of its subdirectories after `after`,
// sorted, and whether there were more.
bool ReadAhead::State::read_subdirs(int fd, const std::string& key, const std::string& after, Result& r)
{
    std::priority_queue<std::string> kept;  // the largest on top
    std::size_t limit = std::max<std::size_t>(limits.names_per_dir, 1);
    auto consider = [&](const char* name, unsigned char type) {
        if (type == DT_UNKNOWN) {
            struct stat st;
            if (sys.fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
                return;
        } else if (type != DT_DIR) {
            return;
        }
        std::string_view view(name);
        if (!enterable(key, view) || (!after.empty() && view <= after))
            return;
        if (kept.size() < limit) {
            kept.emplace(view);
        } else {
            r.more = true;
            if (view < kept.top()) {
                kept.pop();
                kept.emplace(view);
            }
        }
    };
#ifdef __linux__
    alignas(LinuxDirent64) char buf[entry_batch_bytes];
    for (;;) {
        if (stopping.load(std::memory_order_relaxed))
            return false;
        long n = sys.getdents64(fd, buf, sizeof buf);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        for_each_entry(buf, n, consider);
    }
#else
    UniqueFd dup(sys.openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    DIR* dir = dup.valid() ? sys.fdopendir(dup.get()) : nullptr;
    if (dir == nullptr)
        return false;
    dup.release();
    bool ok = true;
    for (;;) {
        errno = 0;
        struct dirent* de = stopping.load() ? nullptr : sys.readdir(dir);
        if (de == nullptr) {
            ok = errno == 0 && !stopping.load();
            break;
        }
        if (!is_dot_entry(de->d_name))
            consider(de->d_name, de->d_type);
    }
    sys.closedir(dir);
    if (!ok)
        return false;
#endif
    r.names.resize(kept.size());
    for (std::size_t i = kept.size(); i-- > 0; kept.pop())
        r.names[i] = kept.top();
    return true;
}

ReadAhead::State::Result ReadAhead::State::perform(const Job& job)
{
    Result r;
    long before = waits_so_far();
    auto t0 = std::chrono::steady_clock::now();
    if (job.refill != 0) {
        // A fresh handle of its own, so as not to move another's offset.
        Shared again = hold(open_dir(job.parent->get(), "."));
        r.read = again && read_subdirs(again->get(), job.key, job.after, r);
        return r;
    }
    UniqueFd child = open_child(job.parent->get(), job.name.c_str());
    if (child.valid()) {
        Shared held = hold(child.release());
        r.read = read_subdirs(held->get(), job.key, {}, r);
        if (r.read && (!r.names.empty() || r.more))
            r.fd = std::move(held);
    }
    long after = waits_so_far();
    if (before >= 0 && after >= 0)
        r.waited = after > before;
    else  // no count of waits: a read that took long waited
        r.waited = std::chrono::steady_clock::now() - t0 > std::chrono::microseconds(200);
    return r;
}

}  // namespace platform::posix
