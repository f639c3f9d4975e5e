// Lifetimes across the boundary: functions kept by native code, wrappers keeping objects alive,
// environments and engines that go away while something still refers to them; and values pushed
// from native code into Lua.
#include "tests/LuaScripting/LuaFixture.h"

#include <cmath>
#include <functional>

#include "Engine/ArgumentMap.h"

using namespace Tarnwell3D;

namespace
{

class LuaLifetimeTest : public CLuaFixture
{
protected:
    // m_Stored is the value that Lua passed to store(), as these tests use it. This returns null
    // when nothing was stored or the value is not a function, so a test can assert on it before
    // calling.
    CFunction* StoredFunction() const { return m_Stored && m_Stored->IsFunction() ? m_Stored->ToFunction() : nullptr; }
};

// The closure still reaches its upvalue after the chunk has returned: 21 × 2 gives 42.
TEST_F(LuaLifetimeTest, KeptFunctionRunsAfterItsScriptReturned)
{
    ASSERT_TRUE(Run("local factor = 2 store(function(a) return a * factor end)"));
    ASSERT_NE(StoredFunction(), nullptr);
    CArgumentArray arguments;
    arguments.AddNumber(int32_t(21));
    CReturnValue result;
    // Call returns true on success and puts the Lua return value into result.
    ASSERT_TRUE(StoredFunction()->Call(arguments, &result));
    int32_t value = 0;
    ASSERT_NE(result.GetReturnArgument(), nullptr);
    result.GetReturnArgument()->ToNumber(value);
    EXPECT_EQ(value, 42);
}

// An error inside the stored function makes Call return false, and the error message reaches the
// log.
TEST_F(LuaLifetimeTest, ThrowingFunctionFailsAndIsLogged)
{
    ASSERT_TRUE(Run("store(function() error('handler broke') end)"));
    CArgumentArray arguments;
    EXPECT_FALSE(StoredFunction()->Call(arguments, nullptr));
    EXPECT_NE(m_Log.Text().find("handler broke"), std::string::npos) << m_Log.Text();
}

TEST_F(LuaLifetimeTest, FunctionOutlivingItsEnvironmentFailsWithALogLine)
{
    ASSERT_TRUE(Run("store(function() return 1 end)"));
    // The environment is destroyed and garbage is collected before the call. The stored function
    // must then fail, return no values and log why.
    m_pEnvironment->Destroy();
    m_pEnvironment = nullptr;
    m_pVM->CollectGarbage();
    CArgumentArray arguments;
    CReturnValue result;
    EXPECT_FALSE(StoredFunction()->Call(arguments, &result));
    EXPECT_EQ(result.GetCount(), 0u);
    EXPECT_NE(m_Log.Text().find("called after the resource stopped"), std::string::npos) << m_Log.Text();
}

// The chunk keeps running after it destroys its own environment: x is 1 + (1 + … + 10) = 56, and
// the print after that still logs.
TEST_F(LuaLifetimeTest, EnvironmentDestroyedByItsOwnCodeFinishesTheRun)
{
    EXPECT_TRUE(Run("destroyEnvironment() local x = 1 for i = 1, 10 do x = x + i end assert(x == 56) print('after')"));
    // The fixture's pointer is cleared when the environment is destroyed from inside the script.
    EXPECT_EQ(m_pEnvironment, nullptr);
    EXPECT_NE(m_Log.Text().find("after"), std::string::npos);
}

// The count stays one above before while the global held is the object's last holder, and drops
// back once held is cleared and garbage is collected.
TEST_F(LuaLifetimeTest, WrapperKeepsTheObjectAliveUntilCollected)
{
    int before = CThing::s_Alive;
    CThing* thing = NewThing(9);
    Strong<CArgument> value = Strong<CArgument>::Adopt(thing->CreateArgument());
    SetGlobal("held", value);
    value.Reset();
    // Drops the reference that NewThing handed to the test.
    thing->Release();
    EXPECT_EQ(CThing::s_Alive, before + 1);
    EXPECT_TRUE(Run("assert(held.value == 9) held = nil"));
    m_pVM->CollectGarbage();
    EXPECT_EQ(CThing::s_Alive, before);
}

TEST_F(LuaLifetimeTest, ObjectDestroyedByNativeCodeLeavesAnEmptyWrapper)
{
    CThing* thing = NewThing(1);
    Strong<CArgument> value = Strong<CArgument>::Adopt(thing->CreateArgument());
    SetGlobal("held", value);
    value.Reset();
    thing->Obliterate(); // forced destruction, whatever the count
    // After the forced destruction, the wrapper reads as ARGUMENT_NIL and reading a field from it
    // raises an error.
    EXPECT_TRUE(Run("assert(kindOf(held) == 'ARGUMENT_NIL') assert(not pcall(function() return held.value end))"))
        << m_Log.Text();
    EXPECT_TRUE(Run("held = nil collectgarbage()"));
}

// The engine is built inside a scope, so both values kept by native code outlive the CScripting
// and its VM.
TEST(LuaEngineLifetimeTest, FunctionsAndValuesOutlivingTheEngineTouchNothing)
{
    CLogCapture log;
    Strong<CArgument> kept[2]; // a function and a coroutine
    {
        CScripting scripting(nullptr);
        scripting.GetGlobal()->RegisterFunction(
            "keep", "..",
            [](CNativeState* state, int, void* user)
            {
                // The native function gets the kept array through its user pointer and clones both
                // arguments into it, so they survive after the scope ends.
                auto* slots = static_cast<Strong<CArgument>*>(user);
                slots[0] = Strong<CArgument>::Adopt(state->GetArgument(0)->Clone());
                slots[1] = Strong<CArgument>::Adopt(state->GetArgument(1)->Clone());
                return true;
            },
            kept);
        // Same setup order as the fixtures: add the VM, then define the classes.
        auto* vm = new CLuaScripting(&scripting);
        scripting.AddVM(CLuaScripting::GetId(), vm);
        scripting.DefineAllClasses();
        CScriptEnvironment* environment = vm->CreateEnvironment(nullptr, "gone");
        std::string code = "keep(function() end, coroutine.create(print))";
        CMemoryStream source(code.data(), code.size());
        ASSERT_TRUE(environment->DoFile(&source, "gone.lua"));
        environment->Destroy();
    }
    // After teardown, the first value still reports itself as a function and the second as a Lua
    // reference.
    ASSERT_TRUE(kept[0] && kept[0]->IsFunction());
    ASSERT_TRUE(kept[1] && kept[1]->GetType() == ARGUMENT_LUAREF);
    CArgumentArray arguments;
    // Calling into an engine that is already closed fails instead of running.
    EXPECT_FALSE(kept[0]->ToFunction()->Call(arguments, nullptr));
    Strong<CArgument> copy = Strong<CArgument>::Adopt(kept[1]->Clone()); // a reference to a closed state
    kept[0].Reset();                                                     // these release nothing in the closed state
    kept[1].Reset();
}

struct PushCase
{
    const char* name;
    std::function<CArgument*()> make;
    // make returns a new value whose reference the test adopts.
    const char* check; // a Lua expression on `v` that must be true
};

void PrintTo(const PushCase& c, std::ostream* os)
{
    *os << c.name;
}

// NaN is the only value not equal to itself, so v ~= v checks it. An undefined value, a null
// object and an empty function all arrive as nil. Bytes and strings keep their zero bytes.
const PushCase kPushCases[] = {
    {"Integer", [] { return new CArgumentInteger(5); }, "math.type(v) == 'integer' and v == 5"},
    {"LongInteger", [] { return new CArgumentLongInteger(1ll << 40); }, "v == 1 << 40"},
    {"Float", [] { return new CArgumentFloat(1.5f); }, "math.type(v) == 'float' and v == 1.5"},
    {"DoubleNaN", [] { return new CArgumentDouble(std::nan("")); }, "v ~= v"},
    {"Boolean", [] { return new CArgumentBoolean(true); }, "v == true"},
    {"StringWithZero", [] { return new CArgumentString("a\0b", 3); }, "v == 'a\\0b'"},
    {"Bytes",
     []
     {
         const uint8_t bytes[] = {0, 255};
         return new CArgumentBytes(bytes, 2);
     },
     "v == '\\0\\255'"},
    {"Null", [] { return new CArgument(ARGUMENT_NIL); }, "v == nil"},
    {"Undefined", [] { return new CArgument(ARGUMENT_UNDEFINED); }, "v == nil"},
    {"NullObject", [] { return new CArgumentObject(nullptr); }, "v == nil"},
    {"EmptyFunction", [] { return new CArgumentFunction(); }, "v == nil"},
    {"Array",
     []
     {
         auto* array = new CArgumentArray();
         array->AddNumber(int32_t(1));
         array->AddString("two");
         return array;
     },
     "#v == 2 and v[1] == 1 and v[2] == 'two'"},
    {"Map",
     []
     {
         auto* map = new CArgumentMap(2);
         map->Set("k", new CArgumentString("x", 1));
         return map;
     },
     "v.k == 'x'"},
    {"Vector", [] { return new CArgumentVector3D(CVector3D(1, 2, 3)); }, "getmetatable(v) == Vec3"},
};

class LuaPushTest : public CLuaFixture, public testing::WithParamInterface<PushCase>
{
};

TEST_P(LuaPushTest, ArrivesAsTheLuaValue)
{
    // Adopt takes the reference from make, and SetGlobal pushes the value as the Lua global v.
    Strong<CArgument> value = Strong<CArgument>::Adopt(GetParam().make());
    SetGlobal("v", value);
    EXPECT_TRUE(Run(std::string("assert(") + GetParam().check + ")")) << m_Log.Text();
}

INSTANTIATE_TEST_SUITE_P(Values, LuaPushTest, testing::ValuesIn(kPushCases),
                         [](const testing::TestParamInfo<PushCase>& info) { return info.param.name; });

// A native CFunction wrapped in a function value can be called from Lua like a Lua function.
TEST_F(LuaLifetimeTest, NativeFunctionValueIsCallableFromLua)
{
    class CDoubler : public CFunction
    {
    public:
        using CFunction::CFunction;
        // Fails unless there is exactly one argument that converts to a number. A null result
        // skips the return value but still succeeds: 4 returns 8.
        bool Call(const CArguments& arguments, CReturnValue* result) override
        {
            int32_t value = 0;
            if (arguments.GetCount() != 1 || !arguments.GetAt(0)->ToNumber(value))
                return false;
            if (result)
                result->AddNumber(value * 2);
            return true;
        }
    };
    CDoubler* doubler = new CDoubler(&m_Scripting);
    Strong<CArgument> value = Strong<CArgument>::Adopt(new CArgumentFunction(doubler));
    // The test releases its own reference once the function value wraps the doubler, and the Lua
    // call below still reaches the doubler.
    doubler->Release();
    SetGlobal("double", value);
    EXPECT_TRUE(Run("assert(double(4) == 8)")) << m_Log.Text();
}

} // namespace
