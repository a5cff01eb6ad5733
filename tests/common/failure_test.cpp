// The last failure's reason, the drive-edge flag and the trouble flag.
#include "common/core/failure.h"

#include <gtest/gtest.h>

#include "host_core.h"
#include "platform/diag.h"

namespace platform {
namespace {

TEST(FailureTest, KeepsTheLastReason)
{
    // The -1 lets a caller record the reason and return failure in one expression.
    EXPECT_EQ(fail("read-only"), -1);
    EXPECT_STREQ(last_error(), "read-only");
    EXPECT_FALSE(at_drive_edge());
    fail("in use");
    EXPECT_STREQ(last_error(), "in use");
}

// The edge flag speaks of the latest failure alone, so a caller must ask for it before another
// call can fail.
TEST(FailureTest, TheDriveEdgeIsAFailureOfItsOwn)
{
    EXPECT_EQ(fail_at_drive_edge(), -1);
    EXPECT_TRUE(at_drive_edge());
    EXPECT_STREQ(last_error(), host::drive_edge_reason);
    fail("permission denied");
    EXPECT_FALSE(at_drive_edge()) << "a later failure is no edge";
}

TEST(FailureTest, TroubleStaysUntilForgotten)
{
    // The flag is shared state that may still be set from earlier work, so it is cleared before
    // the first check.
    forget_trouble();
    EXPECT_FALSE(had_trouble());
    note_trouble();
    fail("anything");
    EXPECT_TRUE(had_trouble()) << "failures do not touch the trouble flag";
    forget_trouble();
    EXPECT_FALSE(had_trouble());
}

}  // namespace
}  // namespace platform
