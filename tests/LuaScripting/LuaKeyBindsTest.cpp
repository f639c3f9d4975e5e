// The key-bind script functions as Lua resources use them: scripts bind keys, the test sends key
// messages as a client would, then a script checks what fired.
#include <vector>

#include "tests/LuaScripting/LuaFixture.h"

using namespace Tarnwell3D;

namespace
{

// The key code that most of the binds and sent messages use.
constexpr int32_t kF1Key = 0x4000003A; // SDLK_F1
// Every message sent by the parameterised test carries this scan code whatever its key code, so
// ScanCodeValueMatchesOnlyThatKeyCode can show that a bind on 58 matches a key code of 58 and not
// this scan code.
constexpr int32_t kF1Scan = 58;        // SDL_SCANCODE_F1

// One key message passed to Trigger. pressed chooses between press and release. repeat is passed
// as the repeat count: 0 for a first press and 1 or more for an auto-repeat, as the cases use it.
struct KeyMessage
{
    int32_t keyCode;
    bool pressed;
    int32_t repeat;
};

// One case runs setup, sends messages in order, then runs check in the same environment, so check
// can read the globals the binds set. Every script must finish without a script error.
struct KeyBindCase
{
    const char* name;
    const char* setup;
    std::vector<KeyMessage> messages;
    const char* check;
};

// Lets gtest print a case as its name in failure output.
void PrintTo(const KeyBindCase& c, std::ostream* os)
{
    *os << c.name;
}

// DownFiresOnPressOnly counts 1 of its 3 messages: the release is not a down, and the press with
// repeat 1 is skipped because the bind did not pass the repeat flag. In EventCarriesTheMessage,
// mod is KMOD_LSHIFT because the test sends modifiers 1. down arrives as 1 rather than true, and
// the default is not yet prevented when the handler starts. In UnbindingOwnKey, only 'a' runs:
// unbindKey inside it drops the second bind before that bind can fire, and the second press finds
// nothing left.
const KeyBindCase kKeyBindCases[] = {
    {"DownFiresOnPressOnly",
     "runs = 0 assert(bindKey(0x4000003A, KEYSTATE_DOWN, function() runs = runs + 1 end) == true)",
     {{kF1Key, true, 0}, {kF1Key, false, 0}, {kF1Key, true, 1}},
     "assert(runs == 1, runs)"},
    {"UpFiresOnReleaseOnly",
     "runs = 0 bindKey(0x4000003A, KEYSTATE_UP, function() runs = runs + 1 end)",
     {{kF1Key, true, 0}, {kF1Key, false, 0}},
     "assert(runs == 1, runs)"},
    {"BothFiresOnPressAndRelease",
     "runs = 0 bindKey(0x4000003A, KEYSTATE_BOTH, function() runs = runs + 1 end)",
     {{kF1Key, true, 0}, {kF1Key, false, 0}},
     "assert(runs == 2, runs)"},
    {"RepeatFlagAcceptsAutoRepeat",
     "runs = 0 bindKey(0x4000003A, KEYSTATE_DOWN, function() runs = runs + 1 end, true)",
     {{kF1Key, true, 0}, {kF1Key, true, 1}, {kF1Key, true, 2}},
     "assert(runs == 3, runs)"},
    {"ScanCodeValueMatchesOnlyThatKeyCode",
     "runs = 0 bindKey(58, KEYSTATE_DOWN, function() runs = runs + 1 end)",
     {{kF1Key, true, 0}, {kF1Scan, true, 0}},
     "assert(runs == 1, runs)"},
    {"EventCarriesTheMessage",
     "got = nil bindKey(0x4000003A, KEYSTATE_BOTH, function(e) got = {e.keyCode, e.scanCode, e.mod, e['repeat'], "
     "e.down,"
     " e:isDefaultPrevented()} e:preventDefault() assert(e:isDefaultPrevented()) end)",
     {{kF1Key, true, 0}},
     "assert(got[1] == 0x4000003A and got[2] == 58 and got[3] == KMOD_LSHIFT and got[4] == 0 and got[5] == 1 and "
     "got[6] == false)"},
    {"UnbindingOwnKeySkipsTheRestOfThisResourcesBinds",
     "trace = '' bindKey(0x4000003A, KEYSTATE_DOWN, function() trace = trace .. 'a' unbindKey(0x4000003A) end)\n"
     "bindKey(0x4000003A, KEYSTATE_DOWN, function() trace = trace .. 'b' end)",
     {{kF1Key, true, 0}, {kF1Key, true, 0}},
     "assert(trace == 'a', trace) assert(unbindKey(0x4000003A) == false)"},
    {"BindMadeDuringDispatchWaitsForTheNextMessage",
     "runs = 0 bindKey(0x4000003A, KEYSTATE_DOWN, function() runs = runs + 1\n"
     "  bindKey(0x4000003A, KEYSTATE_DOWN, function() runs = runs + 100 end) end)",
     {{kF1Key, true, 0}},
     "assert(runs == 1, runs)"},
    {"FailingBindDoesNotStopTheOthers",
     "runs = 0 bindKey(0x4000003A, KEYSTATE_DOWN, function() error('broken') end)\n"
     "bindKey(0x4000003A, KEYSTATE_DOWN, function() runs = runs + 1 end)",
     {{kF1Key, true, 0}},
     "assert(runs == 1, runs)"},
    {"UnbindAllKeysRemovesEveryBind",
     "runs = 0 bindKey(0x4000003A, KEYSTATE_DOWN, function() runs = runs + 1 end)\n"
     "bindKey(65, KEYSTATE_DOWN, function() runs = runs + 1 end) unbindAllKeys()",
     {{kF1Key, true, 0}, {65, true, 0}},
     "assert(runs == 0, runs)"},
    {"BadArgumentsAreScriptErrors",
     "local ok, err = pcall(bindKey, 'F1', KEYSTATE_DOWN, print) assert(not ok and err:find('integer'), err)\n"
     "ok, err = pcall(bindKey, 65, 7, print) assert(not ok and err:find('key state'), err)\n"
     "ok, err = pcall(bindKey, 65, KEYSTATE_UP, 'print') assert(not ok)",
     {},
     "assert(true)"},
};

// gtest makes a new fixture for each case, so binds and globals from one case never reach the
// next.
class LuaKeyBindTest : public CLuaFixture, public testing::WithParamInterface<KeyBindCase>
{
};

TEST_P(LuaKeyBindTest, Passes)
{
    // If setup fails, the binds may not exist, so the test stops here instead of sending messages.
    ASSERT_TRUE(Run(GetParam().setup)) << m_Log.Text();
    for (const KeyMessage& Message : GetParam().messages)
    {
        // Only the key code changes from message to message. The scan code and modifiers stay
        // fixed so that EventCarriesTheMessage can check them.
        CKeySym Key;
        Key.m_iKeyCode = Message.keyCode;
        Key.m_iScanCode = kF1Scan;
        Key.m_usModifiers = 1;
        // The repeat count and the pressed flag decide which of the matching binds run, as the
        // KEYSTATE and repeat cases show.
        m_KeyBinds.Trigger(nullptr, Key, Message.repeat, Message.pressed);
    }
    EXPECT_TRUE(Run(GetParam().check)) << m_Log.Text();
}

// Each instance is named after its case, so every name in the table must be a valid gtest name.
INSTANTIATE_TEST_SUITE_P(KeyBinds, LuaKeyBindTest, testing::ValuesIn(kKeyBindCases),
                         [](const testing::TestParamInfo<KeyBindCase>& info) { return info.param.name; });

// Unbinding a key in one resource removes only that resource's binds. The first press fires both
// handlers. The second press fires only the other resource's handler, which gives mine 1 and
// theirs 2.
TEST_F(CLuaFixture, UnbindingLeavesOtherResourcesBinds)
{
    // Adopt takes over the reference that new returned.
    Strong<CResource> pOtherResource = Strong<CResource>::Adopt(new CResource(nullptr, "other"));
    CScriptEnvironment* pOther = m_pVM->CreateEnvironment(pOtherResource.Get(), "other");
    ASSERT_TRUE(Run("mine = 0 bindKey(65, KEYSTATE_DOWN, function() mine = mine + 1 unbindKey(65) end)"));
    // Run with pOther as its argument executes the code in the other environment, so theirs is a
    // separate global there.
    ASSERT_TRUE(Run("theirs = 0 bindKey(65, KEYSTATE_DOWN, function() theirs = theirs + 1 end)", pOther));
    CKeySym Key;
    Key.m_iKeyCode = 65;
    m_KeyBinds.Trigger(nullptr, Key, 0, true);
    m_KeyBinds.Trigger(nullptr, Key, 0, true);
    EXPECT_TRUE(Run("assert(mine == 1, mine)")) << m_Log.Text();
    EXPECT_TRUE(Run("assert(theirs == 2, theirs)", pOther)) << m_Log.Text();
    // The other resource still has exactly one bind. Removing it here also clears that bind before
    // the environment goes away.
    EXPECT_EQ(m_KeyBinds.RemoveHandlers(pOtherResource.Get()), 1u);
    pOther->Destroy();
}

} // namespace
