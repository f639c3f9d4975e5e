// Pass timings: phases add up to the pass, percentiles over a second's passes, a new period after
// each summary.
#include "Engine/PassTimings.h"

#include <gtest/gtest.h>

using namespace Tarnwell3D;
using namespace std::chrono;

namespace
{

class PassTimingsTest : public testing::Test
{
protected:
    // One pass: Network ms of network, Scripts ms of scripts, then Rest ms after the last mark.
    void Pass(int Network, int Scripts, int Rest)
    {
        m_Timings.Begin(m_Now);
        m_Now += milliseconds(Network);
        m_Timings.Mark(PASS_NETWORK, m_Now);
        m_Now += milliseconds(Scripts);
        m_Timings.Mark(PASS_SCRIPTS, m_Now);
        m_Now += milliseconds(Rest);
        m_Timings.End(m_Now);
        m_Now += milliseconds(5); // the sleep between passes is not part of any pass
    }

    CPassTimings m_Timings;
    CPassTimings::Clock::time_point m_Now{};
};

TEST_F(PassTimingsTest, PhasesSplitThePass)
{
    Pass(2, 3, 1);
    Pass(4, 1, 0);
    const CPassTimings::tSummary Summary = m_Timings.TakeSummary();
    EXPECT_EQ(Summary.m_Passes, 2u);
    EXPECT_DOUBLE_EQ(Summary.m_PhaseMs[PASS_NETWORK], 6.0);
    EXPECT_DOUBLE_EQ(Summary.m_PhaseMs[PASS_SCRIPTS], 4.0);
    EXPECT_DOUBLE_EQ(Summary.m_PhaseMs[PASS_OTHER], 1.0);
    EXPECT_DOUBLE_EQ(Summary.m_PhaseMs[PASS_SYNC], 0.0);
    EXPECT_DOUBLE_EQ(m_Timings.GetTotalSeconds(), 0.011);
}

TEST_F(PassTimingsTest, PercentilesOfOneSecond)
{
    for (int i = 1; i <= 100; ++i)
        Pass(i, 0, 0); // passes of 1 to 100 ms
    const CPassTimings::tSummary Summary = m_Timings.TakeSummary();
    EXPECT_EQ(Summary.m_Passes, 100u);
    EXPECT_NEAR(Summary.m_P50Ms, 51.0, 1.0);
    EXPECT_NEAR(Summary.m_P99Ms, 99.0, 1.0);
    EXPECT_DOUBLE_EQ(Summary.m_MaxMs, 100.0);
}

TEST_F(PassTimingsTest, SummaryStartsANewPeriodButTotalsGoOn)
{
    Pass(10, 0, 0);
    m_Timings.TakeSummary();
    const CPassTimings::tSummary Empty = m_Timings.TakeSummary();
    EXPECT_EQ(Empty.m_Passes, 0u);
    EXPECT_DOUBLE_EQ(Empty.m_P99Ms, 0.0);
    EXPECT_DOUBLE_EQ(Empty.m_PhaseMs[PASS_NETWORK], 0.0);
    EXPECT_EQ(m_Timings.GetTotalPasses(), 1u);
    EXPECT_DOUBLE_EQ(m_Timings.GetTotalPhaseSeconds(PASS_NETWORK), 0.010);
}

} // namespace
