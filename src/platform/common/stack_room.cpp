// The stack grows down from where the host says it may, to a floor; the
// frame address of the caller tells how far it has come. A level is let
// in only while what is left above the floor covers a margin: the next
// level's own frame (its directory text and search record, about 3 KB),
// the deepest call below it (reading a directory that may only be
// searched holds two 32 KiB batches), a signal's frame, and the larger
// frames of a sanitized build. Measured, the deepest call below a level
// takes about 32 KiB, sanitized or not: the margins leave it twice and
// four times the room of that read.
#include "common/stack_room.h"

#include <cstdint>

#include "common/core/failure.h"
#include "host.h"

namespace platform {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZUNT_SANITIZED_FRAMES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZUNT_SANITIZED_FRAMES 1
#endif
#endif

#ifdef ZUNT_SANITIZED_FRAMES
constexpr std::uintptr_t margin = 256 * 1024;
#else
constexpr std::uintptr_t margin = 128 * 1024;
#endif

std::uintptr_t floor_address = 0;  // 0: no bound known
bool taken = false;

std::uintptr_t here()
{
    return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
}

}  // namespace

void take_stack_room()
{
    if (taken)
        return;
    taken = true;
    floor_address = host::stack_floor();
}

bool stack_has_room_for_a_level()
{
    std::uintptr_t now = here();
    if (floor_address == 0 || (now > floor_address && now - floor_address > margin))
        return true;
    fail("too deep for the stack");
    return false;
}

}  // namespace platform
