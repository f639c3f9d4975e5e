// Per-resource script usage: totals, and the slowest call kept for a minute of one-second slots.
#include "Scripting/ResourceUsage.h"

#include <gtest/gtest.h>

using namespace Tarnwell3D;

namespace
{

TEST(ResourceUsage, CountsCallsAndTime)
{
    CResourceUsage Usage;
    Usage.Record(1000, "timer", nullptr);
    Usage.Record(500, "event", "OnProcess");
    EXPECT_EQ(Usage.GetCalls(), 2u);
    EXPECT_EQ(Usage.GetTotalNanoseconds(), 1500u);
    EXPECT_EQ(Usage.GetSlowest().m_What, "timer");
    EXPECT_EQ(Usage.GetSlowest().m_Nanoseconds, 1000u);
}

// The slowest entry joins the kind and the name with a space, giving "command kick". A null name
// leaves the kind alone, as the timer cases show.
TEST(ResourceUsage, SlowestNamesTheCall)
{
    CResourceUsage Usage;
    Usage.Record(10, "timer", nullptr);
    Usage.Record(900, "command", "kick");
    Usage.Record(20, "event", "OnProcess");
    EXPECT_EQ(Usage.GetSlowest().m_What, "command kick");
}

// The record made before the first Roll is still the slowest after kWindowSeconds - 1 rolls and is
// gone after kWindowSeconds rolls. The timer recorded one slot later stays.
TEST(ResourceUsage, SlowestIsForgottenAfterAMinute)
{
    CResourceUsage Usage;
    Usage.Record(5000, "event", "OnPlayerJoin");
    Usage.Roll();
    Usage.Record(100, "timer", nullptr);
    // i + 2 < kWindowSeconds runs kWindowSeconds - 2 times, which makes kWindowSeconds - 1 rolls
    // together with the one above.
    for (size_t i = 0; i + 2 < CResourceUsage::kWindowSeconds; ++i)
        Usage.Roll();
    EXPECT_EQ(Usage.GetSlowest().m_What, "event OnPlayerJoin") << "59 seconds later it still counts";
    Usage.Roll();
    EXPECT_EQ(Usage.GetSlowest().m_What, "timer");
    EXPECT_EQ(Usage.GetCalls(), 2u) << "totals are never forgotten";
}

TEST(ResourceUsage, EmptyWindow)
{
    CResourceUsage Usage;
    EXPECT_EQ(Usage.GetSlowest().m_Nanoseconds, 0u);
    EXPECT_TRUE(Usage.GetSlowest().m_What.empty());
}

} // namespace
