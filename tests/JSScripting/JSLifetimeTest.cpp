// Lifetimes across the boundary: functions kept by native code, wrappers keeping objects alive,
// finalisers that must not run native destructors inside the collection, environments and
// engines that go away while something still refers to them.
#include "tests/JSScripting/JSFixture.h"

using namespace Tarnwell3D;

namespace
{

class JSLifetimeTest : public CJSFixture
{
protected:
    // Calls the stored function with one integer; the integer it returned, or -1.
    int CallStored(int32_t argument)
    {
        // Returns -1 when nothing callable is stored, when the call fails, or when the call
        // returns nothing. For example, with a => a * 2 stored, CallStored(21) gives 42.
        CArgumentArray arguments;
        arguments.AddNumber(argument);
        CReturnValue result;
        int32_t value = -1;
        if (StoredFunction() && StoredFunction()->Call(arguments, &result) && result.GetReturnArgument())
            result.GetReturnArgument()->ToNumber(value);
        return value;
    }
};

TEST_F(JSLifetimeTest, KeptFunctionRunsAfterItsScriptReturned)
{
    // factor lives in the script's top scope, so the stored closure must keep that scope reachable
    // after the run ends.
    ASSERT_TRUE(Run("const factor = 2; store(a => a * factor)"));
    // Collecting first shows that the native reference alone keeps the function alive.
    m_pVM->CollectGarbage();
    EXPECT_EQ(CallStored(21), 42) << m_Log.Text();
}

TEST_F(JSLifetimeTest, ThrowingFunctionFailsAndIsLogged)
{
    ASSERT_TRUE(Run("store(() => { throw new Error('handler broke') })"));
    // A throwing function makes Call fail, so CallStored reports -1, and the thrown message is
    // logged.
    EXPECT_EQ(CallStored(1), -1);
    EXPECT_NE(m_Log.Text().find("handler broke"), std::string::npos) << m_Log.Text();
}

TEST_F(JSLifetimeTest, FunctionOutlivingItsEnvironmentFailsWithALogLine)
{
    ASSERT_TRUE(Run("store(() => 1)"));
    // Null stops the fixture's destructor from destroying the environment a second time.
    m_pEnvironment->Destroy();
    m_pEnvironment = nullptr;
    m_pVM->CollectGarbage();
    EXPECT_EQ(CallStored(1), -1);
    EXPECT_NE(m_Log.Text().find("called after the resource stopped"), std::string::npos) << m_Log.Text();
}

TEST_F(JSLifetimeTest, NativeFunctionValueIsCallableFromScript)
{
    ASSERT_TRUE(Run("store(a => a + 1)"));
    // This copies the reference; Give then makes its own clone of it.
    Strong<CArgument> function = m_Stored;
    // Handed back, the script's own function arrives as itself.
    Give(function);
    EXPECT_TRUE(Run("check(given()(1) === 2)")) << m_Log.Text();
}

TEST_F(JSLifetimeTest, ObjectReleasedNativelyStaysAliveWhileTheScriptHoldsIt)
{
    // Taken before the thing is created; at the end the count must be back to this value.
    int before = CJSThing::s_Alive;
    CJSThing* thing = NewThing(9);
    {
        // The argument exists only inside this block, so the clone in m_Given and the NewThing
        // reference remain after it.
        CArgumentObject argument(thing);
        Give(&argument);
    }
    ASSERT_TRUE(Run("globalThis.held = given()"));
    m_Given.Reset();
    thing->Release(); // the last native reference
    m_pVM->CollectGarbage();
    // Both native holders are gone, and one live thing remains because the script's held wrapper
    // keeps it.
    EXPECT_EQ(CJSThing::s_Alive, before + 1);
    EXPECT_TRUE(Run("check(held.value === 9 && held.add(1) === 10)")) << m_Log.Text();
    ASSERT_TRUE(Run("delete globalThis.held"));
    m_pVM->CollectGarbage();
    m_pVM->CollectGarbage(); // a record whose wrapper is gone survives the next collection too
    EXPECT_EQ(CJSThing::s_Alive, before);
}

TEST_F(JSLifetimeTest, ObjectDestroyedByNativeCodeLeavesAWrapperThatFails)
{
    CJSThing* thing = NewThing(3);
    {
        CArgumentObject argument(thing);
        Give(&argument);
    }
    ASSERT_TRUE(Run("globalThis.held = given()"));
    m_Given.Reset();
    thing->Obliterate(); // forced destruction, whatever the count
    // After forced destruction, the wrapper fails with a catchable error and converts to
    // ARGUMENT_UNDEFINED.
    EXPECT_TRUE(
        Run("let message = ''; try { held.add(1) } catch (e) { message = e.message }\n"
            "check(message.includes('no longer exists'), message); check(kindOf(held) === 'ARGUMENT_UNDEFINED')"))
        << m_Log.Text();
}

TEST_F(JSLifetimeTest, WrapperCollectedInsideAScriptReleasesItsObjectAfterwards)
{
    // The thing keeps a script value, so destroying it unroots a value: that must not happen
    // inside the collection that finalised its wrapper.
    int before = CJSThing::s_Alive;
    // The arrow function lets t go out of scope at once. The collections inside the script can
    // then finalise its wrapper while the thing still keeps the function that was passed to keep
    // second.
    EXPECT_TRUE(Run("(() => { const t = new Thing(1); t.keep({payload: [1, 2, 3]}); t.keep(() => 5) })();\n"
                    "for (let i = 0; i < 3; ++i) collectGarbage(); check(true)"))
        << m_Log.Text();
    // A collection outside any script run, after which the thing must be gone.
    m_pVM->CollectGarbage();
    EXPECT_EQ(CJSThing::s_Alive, before);
}

TEST_F(JSLifetimeTest, NewWrapperAfterTheOldOneWasCollected)
{
    CJSThing* thing = NewThing(4);
    CArgumentObject argument(thing);
    // From here the argument holds the only native reference, and Give clones it.
    thing->Release();
    Give(&argument);
    ASSERT_TRUE(Run("given()"));
    m_pVM->CollectGarbage(); // the first wrapper dies; the argument still holds the thing
    // Within one run the second wrapper is reused, so a === given() holds.
    EXPECT_TRUE(Run("const a = given(); check(a === given() && a.value === 4)")) << m_Log.Text();
}

TEST_F(JSLifetimeTest, EnvironmentDestroyedByItsOwnCodeFinishesTheRun)
{
    // The lambda below reaches the fixture's pointer through this static and captures nothing.
    static CScriptEnvironment** s_ppEnvironment = nullptr;
    s_ppEnvironment = &m_pEnvironment;
    m_Scripting.GetGlobal()->RegisterFunction("destroyMe", "",
                                              [](CNativeState*, int, void*)
                                              {
                                                  (*s_ppEnvironment)->Destroy();
                                                  *s_ppEnvironment = nullptr;
                                                  return true;
                                              });
    // Replacing the fixture's environment with this one means the destructor deals with whichever
    // remains, which is null once destroyMe has run.
    CScriptEnvironment* environment = m_pVM->CreateEnvironment(nullptr, "self");
    m_pEnvironment->Destroy();
    m_pEnvironment = environment;
    CScriptEnvironment* running = environment;
    // destroyMe destroys the running environment first. The rest of the script must still finish,
    // summing 1 to 10 into 55.
    EXPECT_TRUE(Run("destroyMe(); let x = 0; for (let i = 1; i <= 10; ++i) x += i; check(x === 55)", running))
        << m_Log.Text();
    EXPECT_EQ(m_pEnvironment, nullptr);
}

// A plain test with its own CScripting in an inner block. The engine is gone before the checks
// that follow the block.
TEST(JSEngineLifetimeTest, FunctionsValuesAndObjectsOutlivingTheEngineTouchNothing)
{
    CLogCapture log;
    Strong<CArgument> function;
    Strong<CArgument> value;
    int before = CJSThing::s_Alive;
    {
        CScripting scripting(nullptr);
        ReflectedClass* thingClass = scripting.GetGlobal()->NewClass("Thing");
        scripting.GetGlobal()->RegisterFunction(
            "keepFunction", ".",
            [](CNativeState* state, int, void* user)
            {
                *static_cast<Strong<CArgument>*>(user) = Strong<CArgument>::Adopt(state->GetArgument(0)->Clone());
                return true;
            },
            &function);
        scripting.GetGlobal()->RegisterFunction(
            "keepValue", ".",
            [](CNativeState* state, int, void* user)
            {
                *static_cast<Strong<CArgument>*>(user) = Strong<CArgument>::Adopt(state->GetArgument(0)->Clone());
                return true;
            },
            &value);
        auto* vm = new CJSScripting(&scripting);
        scripting.AddVM(CJSScripting::GetId(), vm);
        ASSERT_TRUE(scripting.DefineAllClasses());
        CScriptEnvironment* environment = vm->CreateEnvironment(nullptr, "early");
        ASSERT_NE(environment, nullptr);
        const char code[] = "keepFunction(() => 1); keepValue({a: 1})";
        // sizeof(code) - 1 leaves out the string's terminating zero.
        CMemoryStream source(code, sizeof(code) - 1);
        ASSERT_TRUE(environment->DoFile(&source, "early.js"));
        // A native object whose wrapper the engine still has when it shuts down.
        CJSThing* thing = new CJSThing(1);
        thing->SetReflectedClass(thingClass);
        CArgumentObject argument(thing);
        thing->Release();
        CArgumentArray arguments;
        arguments.Add(&argument);
        // Passing the object to the kept function makes the engine create a wrapper for it, which
        // the engine still has when it shuts down.
        ASSERT_TRUE(function->ToFunction()->Call(arguments, nullptr));
        environment->Destroy();
    }
    // The thing is gone even though the engine had a wrapper for it when the block ended.
    EXPECT_EQ(CJSThing::s_Alive, before);
    CArgumentArray arguments;
    // Calling the kept function after the engine is gone fails.
    EXPECT_FALSE(function->ToFunction()->Call(arguments, nullptr));
    // Cloning the kept script value still works, and the clone keeps its ARGUMENT_JSVALUE kind.
    Strong<CArgument> copy = Strong<CArgument>::Adopt(value->Clone());
    EXPECT_EQ(copy->GetType(), ARGUMENT_JSVALUE);
}

} // namespace
