// The timer script functions as Lua resources use them: a script arms timers, the test runs
// main-loop passes of given lengths, then a second script checks what fired.
#include <vector>

#include "tests/LuaScripting/LuaFixture.h"

using namespace Tarnwell3D;

namespace
{

// One scenario: the setup script runs once, then Process is called once for each entry of passes
// with that entry as the elapsed seconds, and finally the check script has to succeed in the same
// environment.
struct TimerCase
{
    const char* name;
    const char* setup;
    // An empty list means the check runs with no pass at all, so those cases test only what the
    // timer calls do at once.
    std::vector<double> passes; // seconds per main-loop pass
    const char* check;
};

// GoogleTest prints the parameter by this name instead of dumping its bytes.
void PrintTo(const TimerCase& c, std::ostream* os)
{
    *os << c.name;
}

// Worked traces: a zero timeout over three passes of 0 seconds leaves runs at 1, so it fires once
// and is gone. In the single pass of TimerMadeInALaterSlot, both 'a' and the nested 'b' run. In
// TimeoutReplacingItself, 1 plus 10 gives 11, so both timeouts fired within the two passes.
// FullTable accepts 4096 pending timeouts, because any failure inside the loop would fail the
// setup, and the next setTimeout raises.
const TimerCase kTimerCases[] = {
    {"ZeroTimeoutFiresOnceOnTheNextPass",
     "runs = 0 setTimeout(function() runs = runs + 1 end, 0)",
     {0.0, 0.0, 0.0},
     "assert(runs == 1, runs)"},
    {"TimeoutPassesItsValues",
     "got = nil setTimeout(function(a, b) got = {a, b} end, 100, 'x', 5)",
     {0.05, 0.05},
     "assert(got and got[1] == 'x' and got[2] == 5)"},
    {"IntervalClearingItselfStops",
     "runs = 0 cleared = nil\n"
     "local t t = setInterval(function() runs = runs + 1 if runs == 3 then cleared = clearInterval(t) end end, 0)\n"
     "timer = t",
     {0, 0, 0, 0, 0},
     "assert(runs == 3 and cleared == true, runs) assert(clearInterval(timer) == false)"},
    {"TimerMadeInALaterSlotRunsInTheSamePass",
     "order = '' setImmediate(function() order = order .. 'a' setImmediate(function() order = order .. 'b' end) end)",
     {0},
     "assert(order == 'ab', order)"},
    {"TimeoutReplacingItselfFiresOnALaterPass",
     "runs = 0 local t t = setTimeout(function() runs = runs + 1 clearTimeout(t)\n"
     "  t = setTimeout(function() runs = runs + 10 end, 0) end, 0)",
     {0, 0},
     "assert(runs == 11, runs)"},
    {"ClearingAnotherPendingTimerStopsIt",
     "runs = 0 local later\n"
     "setImmediate(function() cleared = clearTimeout(later) end)\n"
     "later = setTimeout(function() runs = runs + 10 end, 0) setImmediate(function() runs = runs + 1 end)",
     {0, 0},
     "assert(runs == 1 and cleared == true, runs)"},
    {"ImmediateIsATimer", "t = setImmediate(print) assert(t:is_a(Timer))", {}, "assert(clearImmediate(t) == true)"},
    {"BadArgumentsAreScriptErrors",
     "local ok, err = pcall(setTimeout, 5, 10) assert(not ok and err:find('Function'), err)\n"
     "ok, err = pcall(setTimeout, print, 'soon') assert(not ok and err:find('integer'), err)\n"
     "ok, err = pcall(clearTimeout, 5) assert(not ok)",
     {},
     "assert(true)"},
    {"FullTableIsAScriptError",
     "for i = 1, 4096 do setTimeout(print, 100000) end\n"
     "local ok, err = pcall(setTimeout, print, 1) assert(not ok and err:find('Too many timers'), err)",
     {},
     "assert(true)"},
};

class LuaTimerTest : public CLuaFixture, public testing::WithParamInterface<TimerCase>
{
};

TEST_P(LuaTimerTest, Passes)
{
    // ASSERT stops the case before any pass when the setup script fails; the log text shows the
    // Lua error.
    ASSERT_TRUE(Run(GetParam().setup)) << m_Log.Text();
    for (double fPass : GetParam().passes)
        m_Timers.Process(fPass);
    EXPECT_TRUE(Run(GetParam().check)) << m_Log.Text();
}

INSTANTIATE_TEST_SUITE_P(Timers, LuaTimerTest, testing::ValuesIn(kTimerCases),
                         [](const testing::TestParamInfo<TimerCase>& info) { return info.param.name; });

// A 1000 ms interval driven by 0.3 s passes. Elapsed time reaches 1.2 on pass 4, so it fires
// there. It fires again on pass 8 (2.4) and not on pass 7 (2.1), so the next period counts from
// the firing pass (1.2 + 1.0 = 2.2) and drops the 0.2 overshoot.
TEST_F(CLuaFixture, IntervalOfOneSecondWithPassesOfThreeTenths)
{
    ASSERT_TRUE(Run("fired = {} pass = 0 setInterval(function() fired[#fired + 1] = pass end, 1000)"));
    for (int i = 1; i <= 8; ++i)
    {
        // pass is set before Process, so the callback records the number of the pass it fired in.
        ASSERT_TRUE(Run("pass = " + std::to_string(i)));
        m_Timers.Process(0.3);
    }
    EXPECT_TRUE(Run("assert(#fired == 2 and fired[1] == 4 and fired[2] == 8, #fired)")) << m_Log.Text();
}

TEST_F(CLuaFixture, StoppingAResourceRemovesOnlyItsTimers)
{
    // A zero interval fires on every pass, so mine counts the passes that reach it.
    ASSERT_TRUE(Run("mine = 0 setInterval(function() mine = mine + 1 end, 0)"));
    Strong<CResource> pOtherResource = Strong<CResource>::Adopt(new CResource(nullptr, "other"));
    // A second resource with its own environment, so timers belong to two different resources.
    CScriptEnvironment* pOther = m_pVM->CreateEnvironment(pOtherResource.Get(), "other");
    ASSERT_TRUE(Run("theirs = 0 setInterval(function() theirs = theirs + 1 end, 0)", pOther));
    // Both intervals fire once here: mine and theirs each become 1.
    m_Timers.Process(0);
    // Only the other resource's interval goes; on the next pass mine reaches 2 while theirs stays
    // 1, and one timer is left.
    m_Timers.RemoveTimers(pOtherResource.Get());
    m_Timers.Process(0);
    EXPECT_EQ(m_Timers.GetTimerCount(), 1);
    EXPECT_TRUE(Run("assert(mine == 2, mine)")) << m_Log.Text();
    EXPECT_TRUE(Run("assert(theirs == 1, theirs)", pOther)) << m_Log.Text();
    // The test made this environment itself, so it destroys it before pOtherResource leaves scope.
    pOther->Destroy();
}

} // namespace
