/*
 * Exercises the OS layer in two parts: pure arithmetic through table-driven cases, then live calls
 * on the running Linux process. The pure part covers tick-to-millisecond conversion and wrap-aware
 * deadline checks. The live part covers clocks, the platform name, loading shared objects, the
 * executable's folder and the interrupt handler. Each table row carries a name, which both PrintTo
 * and the instantiation's name generator use, so a failure reports the case name. The interrupt
 * test shares two globals with RequestStop and resets SIGINT to its default before it ends.
 */
#include "Engine/OS.h"
#include "Engine/Signalable.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

using namespace Tarnwell3D;

namespace
{

// One conversion: a raw counter value and its ticks per second, with the whole milliseconds
// expected back.
struct TickCase
{
    const char* name;
    uint64_t count;
    uint64_t frequency;
    uint64_t expected;
};

// GoogleTest prints the case by its name, not its bytes.
void PrintTo(const TickCase& c, std::ostream* os)
{
    *os << c.name;
}

// Results truncate rather than round: 10 ticks at 3 per second give 3333 ms, and 999999 ns gives
// 0. For three hundred days in nanoseconds, 2.592e16 times 1000 would exceed UINT64_MAX, yet
// 25920000000 ms must come back. A zero frequency yields 0 instead of dividing by it.
const TickCase kTickCases[] = {
    {"NoFrequency", 123456789, 0, 0},
    {"BelowOneMillisecond", 999999, 1000000000, 0},
    {"OneSecond", 1000000000, 1000000000, 1000},
    {"ThreeHundredDaysInNanoseconds", 300ull * 86400 * 1000000000, 1000000000, 25920000000ull}, // count*1000 overflows
    {"LargestNanosecondCount", UINT64_MAX, 1000000000, 18446744073709ull},
    {"LargestMicrosecondCount", UINT64_MAX, 1000000, 18446744073709551ull},
    {"OddFrequency", 10, 3, 3333},
};

class TickArithmeticTest : public testing::TestWithParam<TickCase>
{
};

TEST_P(TickArithmeticTest, CountToMilliseconds)
{
    const TickCase& c = GetParam();
    EXPECT_EQ(OS::CountToMilliseconds(c.count, c.frequency), c.expected);
}

INSTANTIATE_TEST_SUITE_P(NearOverflow, TickArithmeticTest, testing::ValuesIn(kTickCases),
                         [](const testing::TestParamInfo<TickCase>& info) { return info.param.name; });

// A 32-bit millisecond reading, a deadline, and whether the deadline counts as reached.
struct DeadlineCase
{
    const char* name;
    uint32_t now;
    uint32_t deadline;
    bool reached;
};

// GoogleTest prints the case by its name, not its bytes.
void PrintTo(const DeadlineCase& c, std::ostream* os)
{
    *os << c.name;
}

// The three wrap rows need a modular comparison. With now at 0xFFFFFFF0 and the deadline at 0x10,
// the deadline is still 0x20 ahead. Swapped, now is 0x20 past it. Now at 0 is one step past
// 0xFFFFFFFF.
const DeadlineCase kDeadlineCases[] = {
    {"Equal", 5000, 5000, true},
    {"Before", 4999, 5000, false},
    {"After", 5001, 5000, true},
    {"DeadlineWrappedNowNot", 0xFFFFFFF0u, 0x00000010u, false},
    {"NowWrappedPastDeadline", 0x00000010u, 0xFFFFFFF0u, true},
    {"JustAcrossTheWrap", 0u, 0xFFFFFFFFu, true},
};

class DeadlineTest : public testing::TestWithParam<DeadlineCase>
{
};

TEST_P(DeadlineTest, Reached)
{
    const DeadlineCase& c = GetParam();
    EXPECT_EQ(OS::IsDeadlineReached(c.now, c.deadline), c.reached);
}

INSTANTIATE_TEST_SUITE_P(Wrap, DeadlineTest, testing::ValuesIn(kDeadlineCases),
                         [](const testing::TestParamInfo<DeadlineCase>& info) { return info.param.name; });

TEST(OSTest, CounterAndTicksNeverGoBack)
{
    OS::Initialise();
    // The counter must run in either nanoseconds or microseconds, which are the two frequencies
    // the tick table covers.
    EXPECT_TRUE(OS::GetPerformanceFrequency() == 1000000000u || OS::GetPerformanceFrequency() == 1000000u);
    uint64_t counter = OS::GetPerformanceCounter();
    uint64_t ticks = OS::GetTicks();
    // Waiting one millisecond gives the clocks time to advance, but only monotonicity is checked,
    // so equal readings also pass.
    OS::Delay(1);
    EXPECT_GE(OS::GetPerformanceCounter(), counter);
    EXPECT_GE(OS::GetTicks(), ticks);
}

TEST(OSTest, PlatformAndModState)
{
    EXPECT_STREQ(OS::GetPlatform(), "Linux");
    EXPECT_EQ(OS::GetModState(), 0u);
}

TEST(OSTest, SharedObjects)
{
    // libm.so.6 is the C maths library, which exports cos, so a successful load can be checked
    // with a known symbol.
    void* library = OS::LoadObject("libm.so.6");
    ASSERT_NE(library, nullptr);
    EXPECT_NE(OS::LoadFunction(library, "cos"), nullptr);
    EXPECT_EQ(OS::LoadFunction(library, "NoSuchFunctionAnywhere"), nullptr);
    OS::UnloadObject(library);
    EXPECT_EQ(OS::LoadObject("/nonexistent/module.so"), nullptr);
    // Unloading a null handle must simply return.
    OS::UnloadObject(nullptr);
}

TEST(OSTest, ExecutableFolderHoldsThisProgram)
{
    std::string folder = OS::GetExecutableFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.front(), '/');
    EXPECT_EQ(folder.back(), '/');
    // program_invocation_short_name is the running binary's name without directories, so the
    // folder must end in '/' and contain this executable.
    EXPECT_EQ(access((folder + program_invocation_short_name).c_str(), X_OK), 0);
}

// Written from the signal handler's callback, hence atomic.
std::atomic<int> g_QuitCalls{0};
Signalable g_Stop;

void RequestStop()
{
    ++g_QuitCalls;
    g_Stop.Signal();
}

// Only the first SIGINT reaches RequestStop, so later interrupts cannot set the stop flag again
// after it has been reset.
TEST(OSTest, OnlyTheFirstInterruptSignalsTheStopFlag)
{
    ASSERT_TRUE(OS::InstallInterruptHandler(&RequestStop));
    raise(SIGINT); // the handler runs before raise returns
    EXPECT_TRUE(g_Stop.IsSignalled());
    g_Stop.Reset();
    raise(SIGINT);
    raise(SIGINT);
    EXPECT_EQ(g_QuitCalls, 1);
    EXPECT_FALSE(g_Stop.IsSignalled());
    // Restores the default disposition so that a later SIGINT ends the test run normally.
    signal(SIGINT, SIG_DFL);
}

} // namespace
