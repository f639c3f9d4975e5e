// The event script functions as Lua resources use them.
#include "tests/LuaScripting/LuaFixture.h"

using namespace Tarnwell3D;

namespace
{

// triggerEvent returns true only when a handler called preventDefault. In
// RemoveWithNilRemovesNothing, runs goes 0 → 11 (1 + 10) → 21 once f is removed, and stays 21
// after removeEventHandler with no function clears every handler. A handler added during a trigger
// does not run in that trigger, so runs is 0 after the first trigger and 1 after the second.
const CLuaScriptCase kEventScripts[] = {
    {"AddEventIgnoresCase", "assert(addEvent('OnTest') == true and addEvent('ontest') == true)"},
    {"EventObjectComesFirst",
     "addEvent('OnPair', 2) local got\n"
     "addEventHandler('OnPair', function(event, a, b) got = {event, a, b} end)\n"
     "assert(triggerEvent('OnPair', nil, 'x', 5) == false)\n"
     "assert(got[1]:is_a(CancellableEvent) and got[1]:is_a(Event) and got[2] == 'x' and got[3] == 5)"},
    {"SourceIsNotPassedOn", "addEvent('OnSource') local count\n"
                            "addEventHandler('OnSource', function(event, ...) count = select('#', ...) end)\n"
                            "triggerEvent('OnSource', Thing(), 1) assert(count == 1)"},
    {"PreventDefaultIsReturned",
     "addEvent('OnVeto') addEventHandler('OnVeto', function(event) event:preventDefault() end)\n"
     "local seen addEventHandler('OnVeto', function(event) seen = event:isDefaultPrevented() end)\n"
     "assert(triggerEvent('OnVeto') == true and seen == true)"},
    {"HandlersRunInOrder", "addEvent('OnOrder') local trace = ''\n"
                           "for i = 1, 5 do addEventHandler('OnOrder', function() trace = trace .. i end) end\n"
                           "triggerEvent('OnOrder') assert(trace == '12345', trace)"},
    {"FailingHandlerDoesNotStopTheOthers", "addEvent('OnFail') local after = false\n"
                                           "addEventHandler('OnFail', function() error('first fails') end)\n"
                                           "addEventHandler('OnFail', function() after = true end)\n"
                                           "triggerEvent('OnFail') assert(after)"},
    {"UnknownEventForHandlerWarns", "assert(addEventHandler('OnNothing', print) == false)"},
    {"UnknownEventForTriggerIsAnError",
     "local ok, err = pcall(triggerEvent, 'OnNothing') assert(err:find(\"Event 'OnNothing' doesn't exist\"), err)"},
    {"SourceMustBeAnObject", "addEvent('OnX') local ok, err = pcall(triggerEvent, 'OnX', 5)\n"
                             "assert(err:find('Expected Instance for argument 2'), err)"},
    {"ScriptEventIsNotBindable", "addEvent('OnY') local ok, err = pcall(bindEventHandler, 'OnY', Thing(), print)\n"
                                 "assert(err:find(\"Event 'OnY' is not bindable\"), err)"},
    {"RemoveWithNilRemovesNothing",
     "addEvent('OnZ') local runs = 0 local f = function() runs = runs + 1 end\n"
     "addEventHandler('OnZ', f) addEventHandler('OnZ', function() runs = runs + 10 end)\n"
     "assert(removeEventHandler('OnZ', nil) == false and removeEventHandler('OnZ', 5) == false)\n"
     "triggerEvent('OnZ') assert(runs == 11)\n"
     "assert(removeEventHandler('OnZ', f) == true) triggerEvent('OnZ') assert(runs == 21)\n"
     "assert(removeEventHandler('OnZ') == true) triggerEvent('OnZ') assert(runs == 21)\n"
     "assert(removeEventHandler('OnUnknown') == false)"},
    {"UnbindWithNilRemovesNothing", "assert(unbindEventHandler('OnZ', nil) == false)"},
    {"HandlerRemovingItselfWhileRunning",
     "addEvent('OnOnce') local runs = 0\n"
     "addEventHandler('OnOnce', function() runs = runs + 1 removeEventHandler('OnOnce') end)\n"
     "triggerEvent('OnOnce') triggerEvent('OnOnce') assert(runs == 1)"},
    {"HandlerAddingAHandlerWhileRunning",
     "addEvent('OnGrow') local runs = 0\n"
     "addEventHandler('OnGrow', function() addEventHandler('OnGrow', function() runs = runs + 1 end) end)\n"
     "triggerEvent('OnGrow') assert(runs == 0) triggerEvent('OnGrow') assert(runs == 1)"},
};

// Each script becomes its own test, named by LuaScriptCaseName.
INSTANTIATE_TEST_SUITE_P(Events, CLuaScriptTest, testing::ValuesIn(kEventScripts), LuaScriptCaseName);

// An empty subclass gives these TEST_F tests a suite of their own, separate from the parameterized
// CLuaScriptTest.
class LuaEventTest : public CLuaFixture
{
};

TEST_F(LuaEventTest, BoundHandlerRunsForItsSourceOnly)
{
    CEventType* type = m_Events.CreateEventType("OnResourceStart", nullptr, 1, true);
    // Argument 0 becomes the source, and bound handlers run only when it matches the object they
    // were bound to.
    type->SetSourceArgument(0);
    Strong<CThing> mine = Strong<CThing>::Adopt(NewThing(1));
    Strong<CThing> other = Strong<CThing>::Adopt(NewThing(2));
    Strong<CArgument> value = Strong<CArgument>::Adopt(mine->CreateArgument());
    // The script reaches the native object through the global "mine", and unbindEventHandler needs
    // the same object later.
    SetGlobal("mine", value);
    ASSERT_TRUE(Run("bound, unbound = 0, 0\n"
                    "bindEventHandler('OnResourceStart', mine, function() bound = bound + 1 end)\n"
                    "addEventHandler('OnResourceStart', function() unbound = unbound + 1 end)"))
        << m_Log.Text();
    CArgumentArray forMine;
    forMine.AddObject(mine);
    // The trigger for mine runs both handlers, and the trigger for other runs only the unbound
    // one, giving bound 1 and unbound 2. After the unbind, triggering mine again adds only to
    // unbound, which reaches 3.
    type->Trigger(forMine);
    CArgumentArray forOther;
    forOther.AddObject(other);
    type->Trigger(forOther);
    EXPECT_TRUE(Run("assert(bound == 1 and unbound == 2, bound .. ' ' .. unbound)")) << m_Log.Text();
    EXPECT_TRUE(Run("assert(unbindEventHandler('OnResourceStart', mine) == true)")) << m_Log.Text();
    type->Trigger(forMine);
    EXPECT_TRUE(Run("assert(bound == 1 and unbound == 3)")) << m_Log.Text();
}

TEST_F(LuaEventTest, StoppedResourcesHandlersAreGone)
{
    ASSERT_TRUE(Run("addEvent('OnTick') addEventHandler('OnTick', function() end)"));
    // The lowercase lookup finds the event added as 'OnTick', so event names are matched without
    // regard to case.
    CEventType* type = m_Events.GetEventType("ontick");
    EXPECT_EQ(type->GetHandlerCount(), 1u);
    // RemoveHandlers returns how many handlers it dropped for the resource, here the single one
    // the script added.
    EXPECT_EQ(m_Events.RemoveHandlers(m_pResource), 1u);
    EXPECT_FALSE(type->Trigger());
}

TEST_F(LuaEventTest, WarningForTooFewArgumentsReachesTheLog)
{
    // Too few arguments still trigger the event and let the script succeed; the mismatch only
    // produces a warning in the log.
    EXPECT_TRUE(Run("addEvent('OnTwo', 2) addEventHandler('OnTwo', function() end) triggerEvent('OnTwo', nil, 1)"));
    EXPECT_NE(m_Log.Text().find("triggered with 1 arguments but requires 2 arguments"), std::string::npos)
        << m_Log.Text();
}

} // namespace
