// Scripts that exercise the binding from the JavaScript side (classes, namespaces, errors,
// console, promises), the time budget and the native stack quota.
#include "tests/JSScripting/JSFixture.h"

using namespace Tarnwell3D;

namespace
{

// Runs `body` expecting it to throw; `message` is what it threw.
#define EXPECT_THROW_TEXT(body, text)                                                                                  \
    "{ let message = ''; try { " body " } catch (e) { message = String(e.message) } check(message.includes(" text      \
    "), message) }"

// Each script must end with Run returning true. The EXPECT_THROW_TEXT cases pass only when the
// caught message contains the quoted text, and each text carries its own JavaScript quotes. The
// recursion cases need a catchable error, the second one recursing through a native call.
const tScriptCase kPassingScripts[] = {
    {"ConstructorAndProperties",
     "const t = new Thing(5); t.value = 10; check(t.add(5) === 15 && t.value === 15 && t.label === 'thing')"},
    {"DefaultConstructorArgument", "check(new Thing().value === 0)"},
    {"ToStringHandler", "check(String(new Thing(4)) === 'Thing(4)' && `${new Thing(2)}` === 'Thing(2)')"},
    {"DerivedClassInherits", "const s = new SpecialThing(2); check(s.add(1) === 3 && s instanceof Thing && s "
                             "instanceof SpecialThing && !(new Thing() instanceof SpecialThing))"},
    {"VectorIndexesReadComponents", "const v = new Vec3(1, 2, 3); check(v[0] === v.x && v[1] === 2 && v[2] === v.z)"},
    {"NamespaceFunctionAndProperty", "check(tools.echo(7) === 7 && counter === 42)"},
    {"Constants", "check(TEST_CONSTANT === 12 && TEST_UNSIGNED === 4294967295)"},
    {"GlobalNamesTheGlobal", "check(global === globalThis && typeof Reflect.parse === 'function')"},
    // A class method lives in the realm all resources share; what it throws must still be an Error
    // of the calling script's realm.
    {"MethodErrorIsAnErrorOfTheCaller",
     "let caught = null; try { new Thing(1).add('x') } catch (e) { caught = e }\n"
     "check(caught instanceof Error && caught.message.includes('integer'), String(caught))"},
    {"RequiresNew", EXPECT_THROW_TEXT("Thing(1)", "\"Constructor Thing requires 'new'\"")},
    {"MethodOnForeignReceiver",
     EXPECT_THROW_TEXT("Thing.prototype.add.call({}, 1)",
                       "\"'add' called on an object that does not implement interface Referenceable.\"")},
    {"MethodOnWrongClass",
     EXPECT_THROW_TEXT("Thing.prototype.add.call(new Vec3(1, 2, 3), 1)", "'Thing expected for \\'this\\''")},
    {"WrapperNotExtensible",
     EXPECT_THROW_TEXT("new Thing().colour = 1", "'can\\'t define property \"colour\": Object is not extensible'")},
    {"ReadOnlyProperty", EXPECT_THROW_TEXT("new Thing().label = 'x'", "\"property 'label' readonly\"")},
    {"ReadOnlyNamespaceProperty", EXPECT_THROW_TEXT("counter = 1", "\"property 'counter' readonly\"")},
    {"NativeErrorIsCatchable", EXPECT_THROW_TEXT("fail()", "'failure 7'")},
    {"ArgumentTypeError", EXPECT_THROW_TEXT("new Thing('x')", "'Expected integer for argument 1'")},
    {"PrototypesAreShielded", "Thing.prototype.extra = 1; Thing.mine = 2; check(Thing.prototype.extra === undefined && "
                              "Thing.mine === undefined)"},
    {"DeepRecursionIsAScriptError", "function down(n) { return down(n + 1) + 1 } let caught = false; try { down(0) } "
                                    "catch (e) { caught = e instanceof InternalError }\n"
                                    "check(caught, 'too much recursion was not reported')"},
    {"RecursionThroughNativeIsAScriptError", "function down() { return tools.echo(down)() } let caught = false; try { "
                                             "down() } catch (e) { caught = true } check(caught)"},
    {"AsyncFunctionsSettleBeforeTheCallReturns",
     "(async () => { await null; await Promise.resolve(); store('settled') })()"},
};

class JSScriptTest : public CJSFixture, public testing::WithParamInterface<tScriptCase>
{
};

TEST_P(JSScriptTest, Passes)
{
    // The log is printed so a failed check shows what the script reported.
    EXPECT_TRUE(Run(GetParam().script)) << m_Log.Text();
}

INSTANTIATE_TEST_SUITE_P(Binding, JSScriptTest, testing::ValuesIn(kPassingScripts), CaseName());

// A script and a text its run must leave in the log.
struct LogCase
{
    const char* name;
    const char* script;
    // The result Run must return.
    bool succeeds;
    // Text that must appear somewhere in the log.
    const char* logged;
};

void PrintTo(const LogCase& c, std::ostream* os)
{
    *os << c.name;
}

const LogCase kLoggingScripts[] = {
    {"ThrownErrorNamesFileAndLine", "\n\nthrow new Error('boom')", false, "SCRIPT ERROR: test.js:3: Error: boom"},
    {"ErrorNamesTheResource", "throw new Error('boom')", false, "in resource 'test'"},
    {"ErrorCarriesTheStack", "function inner() { throw new Error('deep') }\nfunction outer() { inner() }\nouter()",
     false, "inner@test.js:1:"},
    {"NativeErrorNamesTheCallingLine", "\nfail()", false, "SCRIPT ERROR: test.js:2: Error: failure 7"},
    {"ThrownStringIsDescribed", "throw 'plain'", false, "plain"},
    {"SyntaxErrorFails", "\nlet = = 1", false, "SCRIPT ERROR: test.js:2: SyntaxError"},
    {"UnhandledRejectionIsLogged", "Promise.reject(new Error('nope'))", true, "Uncaught (in promise) Error: nope"},
    {"RejectionInAsyncFunctionIsLogged", "(async () => { await null; throw new Error('later') })()", true,
     "Uncaught (in promise) Error: later"},
    {"ConsoleEscapesControlCharacters", "console.log('line\\n[fake]\\x1b[31m')", true, "line\\n[fake]\\x1B[31m"},
    {"ConsoleWarnAndError", "console.warn('careful'); console.error('broken')", true, "broken"},
    {"ConsoleAssertLogsWhenFalse", "console.assert(1 === 2, 'arithmetic broke'); console.assert(true, 'silent')", true,
     "arithmetic broke"},
};

class JSLogTest : public CJSFixture, public testing::WithParamInterface<LogCase>
{
};

TEST_P(JSLogTest, Logs)
{
    // Both the result and the logged text are checked.
    EXPECT_EQ(Run(GetParam().script), GetParam().succeeds);
    EXPECT_NE(m_Log.Text().find(GetParam().logged), std::string::npos) << m_Log.Text();
}

INSTANTIATE_TEST_SUITE_P(Reports, JSLogTest, testing::ValuesIn(kLoggingScripts), CaseName());

class JSEnvironmentTest : public CJSFixture
{
};

TEST_F(JSEnvironmentTest, HandledRejectionIsNotLogged)
{
    // The catch is attached in the same script, so the rejection counts as handled and its message
    // must not be logged.
    EXPECT_TRUE(Run("const p = Promise.reject(new Error('handled')); p.catch(() => store('caught'))")) << m_Log.Text();
    EXPECT_EQ(m_Log.Text().find("handled"), std::string::npos) << m_Log.Text();
    ASSERT_TRUE(m_Stored);
    EXPECT_STREQ(m_Stored->ToString(), "caught");
}

TEST_F(JSEnvironmentTest, ConsoleLogUsesOnlyTheFirstArgument)
{
    EXPECT_TRUE(Run("console.log('first', 'second')"));
    EXPECT_NE(m_Log.Text().find("first"), std::string::npos) << m_Log.Text();
    // Only the first argument of console.log reaches the log.
    EXPECT_EQ(m_Log.Text().find("second"), std::string::npos) << m_Log.Text();
}

TEST_F(JSEnvironmentTest, AsyncWorkFinishesWithinTheCall)
{
    // Three awaits come before the store, so m_Stored shows that the jobs ran before Run returned.
    ASSERT_TRUE(Run("(async () => { for (let i = 0; i < 3; ++i) await null; store('done') })()")) << m_Log.Text();
    ASSERT_TRUE(m_Stored);
    EXPECT_STREQ(m_Stored->ToString(), "done");
}

TEST_F(JSEnvironmentTest, ResourcesDoNotSeeEachOthersGlobals)
{
    // A second environment on the same VM, destroyed at the end of the test.
    CScriptEnvironment* other = m_pVM->CreateEnvironment(nullptr, "other");
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(Run("globalThis.shared = 1; Array.prototype.polluted = true"));
    // Neither the global written by the first script nor its Array.prototype change may be visible
    // here.
    EXPECT_TRUE(Run("check(typeof shared === 'undefined' && [].polluted === undefined)", other)) << m_Log.Text();
    other->Destroy();
}

TEST_F(JSEnvironmentTest, CompileErrorLeavesTheEnvironmentWorking)
{
    // A syntax error fails its own run, but the next run must still succeed.
    EXPECT_FALSE(Run("let x = ;"));
    EXPECT_TRUE(Run("check(1 + 1 === 2)")) << m_Log.Text();
}

// Each script loops forever in a different way: a plain loop, a loop whose finally continues past
// any catch, a loop inside a callback run through a native call, and endless promise jobs.
const tScriptCase kRunawayScripts[] = {
    {"EndlessLoop", "for (;;) {}"},
    {"LoopCatchingEverything", "for (;;) { try { for (;;) {} } catch (e) {} finally { continue } }"},
    {"EndlessLoopInsideANativeCall", "tools.echo(() => { for (;;) {} })()"},
    {"EndlessPromiseChain", "function again() { Promise.resolve().then(again) } again()"},
    {"EndlessAsyncLoop", "(async () => { for (;;) await null })()"},
};

class JSTimeoutTest : public CJSFixture, public testing::WithParamInterface<tScriptCase>
{
};

TEST_P(JSTimeoutTest, IsStoppedAndTheEngineGoesOn)
{
    // 50 matches the "50 ms" the log must report.
    m_Scripting.GetBudget().SetTimeout(50);
    Run(GetParam().script); // a script whose own call ended before its jobs ran out of time succeeds
    EXPECT_NE(m_Log.Text().find("ran longer than 50 ms"), std::string::npos) << m_Log.Text();
    // The stopped script must not leave the budget running, and a later script must run normally.
    EXPECT_FALSE(m_Scripting.GetBudget().IsRunning());
    EXPECT_TRUE(Run("check(1 + 1 === 2)")) << m_Log.Text();
}

INSTANTIATE_TEST_SUITE_P(Budget, JSTimeoutTest, testing::ValuesIn(kRunawayScripts), CaseName());

TEST_F(CJSFixture, BudgetStopNamesTheFileTheLineAndTheStack)
{
    m_Scripting.GetBudget().SetTimeout(50);
    EXPECT_FALSE(Run("let turns = 0;\nfunction spin() { for (;;) ++turns; }\nspin();"));
    EXPECT_NE(m_Log.Text().find("SCRIPT ERROR: test.js:2: script stopped: it ran longer than 50 ms"), std::string::npos)
        << m_Log.Text();
    EXPECT_NE(m_Log.Text().find("spin@test.js:2"), std::string::npos) << m_Log.Text();
    EXPECT_NE(m_Log.Text().find("@test.js:3"), std::string::npos) << m_Log.Text();
}

} // namespace
