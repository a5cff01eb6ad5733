// A reader's reading of one job, on its thread and without the lock:
// opening a subdirectory and reading the names of its subdirectories with
// the very functions the sweep opens and reads with (directory.h,
// entries.h), which record nothing. Nothing here touches what the
// readers share but the atomics: what a reader cannot read, the sweep
// reads for itself.
#include <chrono>
#include <dirent.h>
#include <queue>
#include <string_view>
#include <sys/resource.h>

#include "posix/directory.h"
#include "posix/entries.h"
#include "posix/read_ahead_keys.h"
#include "posix/read_ahead_state.h"
#include "posix/syscalls.h"

namespace platform::posix {

long waits_so_far()
{
#ifdef RUSAGE_THREAD
    struct rusage ru;
    if (sys.getrusage(RUSAGE_THREAD, &ru) == 0)
        return ru.ru_nvcsw;
#endif
    return -1;
}

namespace {

// Reads the directory open as `fd` to its end, keeping in `found` the
// smallest `limit` names of its subdirectories after `after`, sorted, and
// whether there were more.
bool read_subdirs(int fd, const std::string& key, const std::string& after, std::size_t limit,
                  const std::atomic<bool>& stopping, Found& found)
{
    std::priority_queue<std::string> kept;  // the largest on top
    limit = std::max<std::size_t>(limit, 1);
    auto consider = [&](const char* name, unsigned char type) {
        if (entry_type(fd, name, type) != DT_DIR)
            return;
        std::string_view view(name);
        if (!enterable(key, view) || (!after.empty() && view <= after))
            return;
        if (kept.size() < limit) {
            kept.emplace(view);
        } else {
            found.more = true;
            if (view < kept.top()) {
                kept.pop();
                kept.emplace(view);
            }
        }
    };
    auto go_on = [&stopping](std::size_t) { return !stopping.load(std::memory_order_relaxed); };
    if (read_entries(fd, go_on, consider) != 0)
        return false;
    found.names.resize(kept.size());
    for (std::size_t i = kept.size(); i-- > 0; kept.pop())
        found.names[i] = kept.top();
    return true;
}

}  // namespace

Found read_job(const Job& job, std::size_t names_per_dir, const std::atomic<bool>& stopping, HandleCount& handles)
{
    Found r;
    long before = waits_so_far();
    auto t0 = std::chrono::steady_clock::now();
    if (job.refill != 0) {
        // A fresh handle of its own, so as not to move another's offset.
        SharedHandle again = hold(handles, open_dir(job.parent->get(), "."));
        r.read = again && read_subdirs(again->get(), job.key, job.after, names_per_dir, stopping, r);
        return r;
    }
    UniqueFd child;
    Identity id;
    if (open_subdir(job.parent->get(), job.name.c_str(), job.mount, child, id) == 0) {
        SharedHandle held = hold(handles, child.release());
        r.read = read_subdirs(held->get(), job.key, {}, names_per_dir, stopping, r);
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
