// The room of the main thread's stack: it may grow down from the top of
// its mapping until it spans the soft RLIMIT_STACK. The environment's
// strings lie at that top (on Linux, the program's file name above
// them), so the top is known without reading any file.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/auxv.h>
#endif

#include "host.h"

extern char** environ;

namespace platform::host {
namespace {

std::uintptr_t end_of(const char* text)
{
    return reinterpret_cast<std::uintptr_t>(text) + std::strlen(text) + 1;
}

// The top of the stack, rounded up: above everything the kernel put there.
std::uintptr_t stack_top(std::uintptr_t here)
{
    std::uintptr_t top = here;
#ifdef __linux__
    if (auto* file = reinterpret_cast<const char*>(getauxval(AT_EXECFN)))
        top = std::max(top, end_of(file) + sizeof(void*));
#endif
    // Strings that lie above this frame are the kernel's, on the stack.
    for (char** e = environ; e != nullptr && *e != nullptr; ++e)
        if (reinterpret_cast<std::uintptr_t>(*e) > here)
            top = std::max(top, end_of(*e));
    long page = ::sysconf(_SC_PAGESIZE);
    std::uintptr_t p = page > 0 ? static_cast<std::uintptr_t>(page) : 4096;
    return (top + p - 1) / p * p + p;  // one page more, for what may lie above
}

}  // namespace

std::uintptr_t stack_floor()
{
    struct rlimit limit;
    if (::getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 0;
    auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    std::uintptr_t top = stack_top(here);
    std::uintptr_t room = static_cast<std::uintptr_t>(limit.rlim_cur);
    return top > room ? top - room : 0;
}

}  // namespace platform::host
