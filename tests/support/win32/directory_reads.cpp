#include "directory_reads.h"

#include "win32/calls.h"

namespace testing_support {
namespace {

int listings_made;

}  // namespace

using platform::win32::real_calls;
using platform::win32::sys;

DirectoryReads::DirectoryReads()
{
    listings_made = 0;
    sys.find_first = [](const wchar_t* pattern, WIN32_FIND_DATAW* data) {
        ++listings_made;
        return real_calls.find_first(pattern, data);
    };
}

DirectoryReads::~DirectoryReads()
{
    sys = real_calls;
}

int DirectoryReads::listings() const
{
    return listings_made;
}

}  // namespace testing_support
