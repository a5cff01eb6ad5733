// The words a failure is reported in.
#include "win32/errors.h"

#include <gtest/gtest.h>

#include <string>

namespace platform::win32 {
namespace {

// Reasons stand in the middle of a line ("NOT DELETED ... (reason)",
// "passed over: reason"), in lower case; the system's own words, for a
// code without words of ours, are kept but for their capital.
TEST(DescribeWin32, TheSystemsOwnWordsAreInLowerCase)
{
    for (DWORD err : {ERROR_INVALID_FUNCTION, ERROR_BAD_NETPATH, ERROR_CANT_RESOLVE_FILENAME}) {
        std::string words = describe_win32(err);
        ASSERT_GT(words.size(), 1u) << err;
        EXPECT_FALSE(words[0] >= 'A' && words[0] <= 'Z' && !(words[1] >= 'A' && words[1] <= 'Z'))
            << err << ": " << words;
    }
    EXPECT_STREQ(describe_win32(ERROR_NOT_ENOUGH_MEMORY), "not enough memory");
}

}  // namespace
}  // namespace platform::win32
