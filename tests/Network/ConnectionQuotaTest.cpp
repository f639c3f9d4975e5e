// CConnectionQuota: pending connections are capped per address and in all, established ones on
// their own, and closing gives the room back.
#include <gtest/gtest.h>

#include "Network/ConnectionQuota.h"

namespace
{
TEST(ConnectionQuota, PendingConnectionsAreCappedPerAddressAndInAll)
{
    CConnectionQuota Quota({2, 2, 3});
    EXPECT_TRUE(Quota.TryOpen("10.0.0.1"));
    EXPECT_TRUE(Quota.TryOpen("10.0.0.1"));
    EXPECT_FALSE(Quota.TryOpen("10.0.0.1")); // its address is at its cap
    EXPECT_TRUE(Quota.TryOpen("10.0.0.2"));
    EXPECT_FALSE(Quota.TryOpen("10.0.0.3")); // all pending places are taken
    Quota.Close("10.0.0.1", false);
    EXPECT_TRUE(Quota.TryOpen("10.0.0.3"));
}

TEST(ConnectionQuota, EstablishedConnectionsFreeTheirPendingPlace)
{
    CConnectionQuota Quota({1, 1, 1});
    ASSERT_TRUE(Quota.TryOpen("10.0.0.1"));
    EXPECT_TRUE(Quota.Establish("10.0.0.1"));
    EXPECT_TRUE(Quota.TryOpen("10.0.0.1"));    // logged in, it no longer counts as pending
    EXPECT_FALSE(Quota.Establish("10.0.0.1")); // the established cap is reached
    EXPECT_EQ(Quota.GetPendingFrom("10.0.0.1"), 1u);
    Quota.Close("10.0.0.1", true);
    EXPECT_TRUE(Quota.Establish("10.0.0.1"));
    EXPECT_EQ(Quota.GetEstablished(), 1u);
    EXPECT_EQ(Quota.GetCapacity(), 2u);
}
} // namespace
