/*
 * Counts directory listings by putting a wrapper over find_first in the system-call table; a null
 * counter leaves the real calls in place.
 */
#include "directory_reads.h"

#include "win32/calls.h"

namespace testing_support {
namespace {

int* counted;

}  // namespace

void count_listings(int* counter)
{
    namespace win32 = platform::win32;
    counted = counter;
    win32::sys = win32::real_calls;
    if (counter != nullptr)
        win32::sys.find_first = [](const wchar_t* pattern, WIN32_FIND_DATAW* data) {
            ++*counted;
            return win32::real_calls.find_first(pattern, data);
        };
}

}  // namespace testing_support
