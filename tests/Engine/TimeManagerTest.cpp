/*
 * Tests the fixed-step timer against a fake nanosecond clock read through a lambda. Each case
 * advances the clock by pass lengths, calls Process after each pass, and checks the whole 1/60 s
 * steps after each pass and the last frame time. The cases show that a long frame is clamped to
 * 0.0625 s, that the leftover below one step carries over, and that backward time or Initialise
 * discard time.
 */
#include "Engine/TimeManager.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Tarnwell3D;

namespace
{

constexpr uint64_t kFrequency = 1000000000; // a nanosecond counter

// One clock script: the length of each pass, the steps expected after it, and the last frame time.
struct Case
{
    const char* name;
    std::vector<uint64_t> passes; // nanoseconds each pass took
    std::vector<uint32_t> steps;  // whole steps after each pass
    double lastFrameTime;         // seconds
};

// GoogleTest prints the case by its name, not its bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// LongPassClamped: 0.5 s is cut to 0.0625 s, which gives 3 steps (0.05 s) and leaves 0.0125 s.
// Adding 0.0042 s makes 0.0167 s, just over 1/60 (0.016667), so one more step runs, while adding
// 0.004 s does not reach it.
const Case kCases[] = {
    {"LongPassClamped", {500000000}, {3}, 0.0625},
    {"RemainderCarried", {500000000, 4200000}, {3, 1}, 0.0042},    // 0.0125 + 0.0042 > 1/60
    {"RemainderNotYetAStep", {500000000, 4000000}, {3, 0}, 0.004}, // 0.0125 + 0.004 < 1/60
    {"TwoShortPasses", {10000000, 10000000}, {0, 1}, 0.01},
    {"NoTimePassed", {0}, {0}, 0.0},
    {"ExactlyOneStep", {16666667}, {1}, 0.016666667},
    {"SixtyShortPassesMakeOneSecond", std::vector<uint64_t>(60, 16666667), std::vector<uint32_t>(60, 1), 0.016666667},
};

class TimeManagerTest : public testing::TestWithParam<Case>
{
};

TEST_P(TimeManagerTest, Steps)
{
    const Case& c = GetParam();
    uint64_t now = 5000000000; // the counter does not start at 0
    // The lambda reads now by reference, so each test moves time just by changing now.
    TimeManager time(kFrequency, [&now] { return now; });
    for (size_t i = 0; i < c.passes.size(); ++i)
    {
        now += c.passes[i];
        time.Process();
        EXPECT_EQ(time.GetFrameTimeInfo().m_uiNumSteps, c.steps[i]) << "pass " << i;
    }
    EXPECT_NEAR(time.GetFrameTimeInfo().m_fFrameTime, c.lastFrameTime, 1e-12);
    EXPECT_DOUBLE_EQ(time.GetTimeStep(), 1.0 / 60.0);
}

INSTANTIATE_TEST_SUITE_P(FakeClock, TimeManagerTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// Half a second backwards must give a zero frame time and no steps.
TEST(TimeManagerFaultTest, ClockGoingBackwardsCountsAsNoTime)
{
    uint64_t now = 1000000000;
    TimeManager time(kFrequency, [&now] { return now; });
    now -= 500000000;
    time.Process();
    EXPECT_EQ(time.GetFrameTimeInfo().m_fFrameTime, 0.0);
    EXPECT_EQ(time.GetFrameTimeInfo().m_uiNumSteps, 0u);
}

// The first pass leaves 0.01 s over. If it were kept, the next 0.01 s would make 0.02 s and one
// step; no step shows that Initialise drops it together with the 1 s pause.
TEST(TimeManagerFaultTest, InitialiseDropsTheAccumulatedTime)
{
    uint64_t now = 0;
    TimeManager time(kFrequency, [&now] { return now; });
    now += 10000000;
    time.Process();
    now += 1000000000; // a long pause before the loop starts
    time.Initialise();
    now += 10000000;
    time.Process();
    EXPECT_EQ(time.GetFrameTimeInfo().m_uiNumSteps, 0u);
    EXPECT_NEAR(time.GetFrameTimeInfo().m_fFrameTime, 0.01, 1e-12);
}

} // namespace
