// CLogThrottle: a remote party gets a few lines per window and then one summary, each address on
// its own budget, and a flood of new addresses cannot write a line each.
#include <gtest/gtest.h>

#include <string>

#include "Engine/LogThrottle.h"
#include "tests/Engine/LogCapture.h"

using namespace Tarnwell3D;

namespace
{
uint64_t g_NowMs = 0;
uint64_t FakeClock()
{
    return g_NowMs;
}

size_t CountOf(const std::string& Text, const std::string& Needle)
{
    size_t Count = 0;
    for (size_t At = Text.find(Needle); At != std::string::npos; At = Text.find(Needle, At + 1))
        ++Count;
    return Count;
}

class LogThrottleTest : public testing::Test
{
protected:
    void SetUp() override { g_NowMs = 1000; }
    CLogCapture m_Log;
    CLogThrottle m_Throttle{3, 60000, FakeClock};
};

TEST_F(LogThrottleTest, AFloodFromOneAddressWritesTheFirstLinesThenOneSummary)
{
    for (int Line = 0; Line < 1000; ++Line)
        m_Throttle.Log("10.0.0.1", LOGTYPE_WARN, "refused path /x%d from %s", Line, "10.0.0.1");
    EXPECT_EQ(CountOf(m_Log.Text(), "refused path"), 3u);
    EXPECT_EQ(CountOf(m_Log.Text(), "left out"), 0u); // the window is still open

    g_NowMs += 60000;
    m_Throttle.Flush();
    const std::string Text = m_Log.Text();
    EXPECT_NE(Text.find("997 more log lines about 10.0.0.1 were left out in the last 60 seconds"), std::string::npos)
        << Text;
    // A new window starts afresh, with no second summary for the old one.
    EXPECT_TRUE(m_Throttle.Log("10.0.0.1", LOGTYPE_WARN, "again"));
    m_Throttle.Flush();
    EXPECT_EQ(CountOf(m_Log.Text(), "left out"), 1u);
}

TEST_F(LogThrottleTest, EachAddressHasItsOwnBudget)
{
    for (int Line = 0; Line < 10; ++Line)
        m_Throttle.Log("10.0.0.1", LOGTYPE_WARN, "from one");
    EXPECT_TRUE(m_Throttle.Log("10.0.0.2", LOGTYPE_WARN, "from two"));
    EXPECT_EQ(CountOf(m_Log.Text(), "from two"), 1u);
}

TEST_F(LogThrottleTest, AQuietWindowWritesNoSummary)
{
    m_Throttle.Log("10.0.0.1", LOGTYPE_WARN, "one line");
    g_NowMs += 120000;
    m_Throttle.Flush();
    EXPECT_EQ(CountOf(m_Log.Text(), "left out"), 0u);
}

TEST_F(LogThrottleTest, ManyAddressesShareOneBudgetOnceTheTableIsFull)
{
    CLogThrottle Throttle(1, 60000, FakeClock);
    for (size_t Address = 0; Address < CLogThrottle::kMaxAddresses + 500; ++Address)
        Throttle.Log(("10.1." + std::to_string(Address)).c_str(), LOGTYPE_WARN, "spoofed");
    EXPECT_EQ(CountOf(m_Log.Text(), "spoofed"), CLogThrottle::kMaxAddresses + 1);
    g_NowMs += 60000;
    Throttle.Flush();
    EXPECT_NE(m_Log.Text().find("499 more log lines about other addresses"), std::string::npos);
}
} // namespace
