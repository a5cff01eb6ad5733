// The words a failure is reported in.
#include "posix/errors.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <string>

namespace platform::posix {
namespace {

// Reasons stand in the middle of a line ("NOT DELETED ... (reason)",
// "passed over: reason"), in lower case, the system's own words kept.
TEST(DescribeErrno, EveryReasonIsInLowerCase)
{
    for (int err = 1; err < 134; ++err) {
        std::string words = describe_errno(err);
        ASSERT_GT(words.size(), 1u) << err;
        bool initialism = std::isupper(static_cast<unsigned char>(words[1]));
        EXPECT_TRUE(!std::isupper(static_cast<unsigned char>(words[0])) || initialism)
            << "errno " << err << ": " << words;
    }
}

TEST(DescribeErrno, NamesWhatTheSystemRefusesApartFromPermissions)
{
    const struct {
        int err;
        const char* words;
    } cases[] = {
        {EPERM, "operation not permitted"},  // immutable, append-only, a sticky directory
        {EACCES, "permission denied"},
        {EINTR, "interrupted system call"},
        {ENOMEM, "not enough memory"},
        {ESTALE, "stale file handle"},        // the system's own, lower-cased
    };
    for (const auto& c : cases)
        EXPECT_STREQ(describe_errno(c.err), c.words) << c.err;
}

}  // namespace
}  // namespace platform::posix
