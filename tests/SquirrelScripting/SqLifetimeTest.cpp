// Lifetimes across the boundary: closures kept by native code, instances keeping objects alive,
// environments and engines that go away while something still refers to them; and values pushed
// from native code into Squirrel.
#include "tests/SquirrelScripting/SqFixture.h"

#include <cmath>
#include <functional>

#include "Engine/ArgumentMap.h"

using namespace Tarnwell3D;

namespace
{

class SqLifetimeTest : public CSqFixture
{
protected:
    // Null when nothing was stored or the stored value is not a function, so the tests can check
    // it with ASSERT_NE.
    CFunction* StoredFunction() const { return m_Stored && m_Stored->IsFunction() ? m_Stored->ToFunction() : nullptr; }
};

TEST_F(SqLifetimeTest, KeptClosureRunsAfterItsCreatorReturned)
{
    // make() has returned before the call, so factor must live on in the closure: 21 times 2 gives
    // 42.
    ASSERT_TRUE(Run("function make() { local factor = 2; store(function(a) { return a * factor; }); } make();"));
    ASSERT_NE(StoredFunction(), nullptr);
    CArgumentArray arguments;
    arguments.AddNumber(int32_t(21));
    CReturnValue result;
    ASSERT_TRUE(StoredFunction()->Call(arguments, &result)) << m_Log.Text();
    int32_t value = 0;
    ASSERT_NE(result.GetReturnArgument(), nullptr);
    result.GetReturnArgument()->ToNumber(value);
    EXPECT_EQ(value, 42);
}

TEST_F(SqLifetimeTest, CallWithoutResultHolderRuns)
{
    // A null result holder must still run the closure; its effect on the global calls is checked
    // from script afterwards.
    ASSERT_TRUE(Run("calls <- 0; store(function() { ::calls++; return 5; });"));
    CArgumentArray arguments;
    EXPECT_TRUE(StoredFunction()->Call(arguments, nullptr)) << m_Log.Text();
    EXPECT_TRUE(Run("assert(calls == 1);")) << m_Log.Text();
}

TEST_F(SqLifetimeTest, ClosureGetsTheRootTableAndMissingArgumentsAsNull)
{
    // The closure gets the root table as this, so this.marker is 7. a is 1 and b takes its default
    // of 3, giving 11.
    ASSERT_TRUE(Run("marker <- 7; store(function(a, b = 3) { return this.marker + a + b; });"));
    CArgumentArray arguments;
    arguments.AddNumber(int32_t(1));
    CReturnValue result;
    ASSERT_TRUE(StoredFunction()->Call(arguments, &result)) << m_Log.Text();
    int32_t value = 0;
    result.GetReturnArgument()->ToNumber(value);
    EXPECT_EQ(value, 11);
}

// Handlers may declare fewer parameters than an event passes, as in Lua and JavaScript; a function
// declared with "..." still gets them all.
TEST_F(SqLifetimeTest, ExtraArgumentsAreDroppedUnlessTheClosureTakesThem)
{
    struct Case
    {
        const char* name;
        const char* function;
        int32_t expected;
    };
    // Every case gets 1, 2, 3. One parameter keeps 1, none returns 9, a plus the length of vargv
    // is 1 + 2 = 3, and d takes its default: 1 + 2 + 3 + 10 = 16.
    const Case kCases[] = {
        {"FewerParameters", "function(a) { return a; }", 1},
        {"NoParameters", "function() { return 9; }", 9},
        {"Varargs", "function(a, ...) { return a + vargv.len(); }", 3},
        {"DefaultAfterGiven", "function(a, b, c, d = 10) { return a + b + c + d; }", 16},
    };
    for (const Case& c : kCases)
    {
        // Each store replaces the closure held in m_Stored, so every iteration calls its own case.
        ASSERT_TRUE(Run(std::string("store(") + c.function + ");")) << c.name << m_Log.Text();
        CArgumentArray arguments;
        for (int32_t value : {1, 2, 3})
            arguments.AddNumber(value);
        CReturnValue result;
        ASSERT_TRUE(StoredFunction()->Call(arguments, &result)) << c.name << m_Log.Text();
        int32_t value = 0;
        ASSERT_NE(result.GetReturnArgument(), nullptr) << c.name;
        result.GetReturnArgument()->ToNumber(value);
        EXPECT_EQ(value, c.expected) << c.name;
    }
}

TEST_F(SqLifetimeTest, ThrowingClosureFailsAndIsLogged)
{
    ASSERT_TRUE(Run("store(function() { throw \"handler broke\"; });"));
    CArgumentArray arguments;
    // A throwing closure makes Call return false and logs the message with its file and line.
    EXPECT_FALSE(StoredFunction()->Call(arguments, nullptr));
    EXPECT_NE(m_Log.Text().find("SCRIPT ERROR: test.nut:1: handler broke"), std::string::npos) << m_Log.Text();
    EXPECT_TRUE(Run("assert(true);")); // the thread is usable again
}

TEST_F(SqLifetimeTest, ClosureOutlivingItsEnvironmentFailsWithALogLine)
{
    ASSERT_TRUE(Run("store(function() { return 1; });"));
    // The environment is cleared here so the fixture destructor does not destroy it again, and
    // garbage is collected while m_Stored still holds the closure.
    m_pEnvironment->Destroy();
    m_pEnvironment = nullptr;
    m_pVM->CollectGarbage();
    CArgumentArray arguments;
    CReturnValue result;
    // The call must fail, add no return values and log a line instead of running code from the
    // stopped resource.
    EXPECT_FALSE(StoredFunction()->Call(arguments, &result));
    EXPECT_EQ(result.GetCount(), 0u);
    EXPECT_NE(m_Log.Text().find("called after the resource stopped"), std::string::npos) << m_Log.Text();
}

TEST_F(SqLifetimeTest, EnvironmentDestroyedByItsOwnCodeFinishesTheRun)
{
    // destroyEnvironment runs first, yet the rest of the run still executes: the loop adds 1 to 10
    // onto 1, giving 56, and print still reaches the log.
    EXPECT_TRUE(Run("destroyEnvironment(); local x = 1; for (local i = 1; i <= 10; i++) x += i; assert(x == 56); "
                    "print(\"after\");"));
    // destroyEnvironment clears the fixture's pointer, which keeps the destructor from destroying
    // it twice.
    EXPECT_EQ(m_pEnvironment, nullptr);
    EXPECT_NE(m_Log.Text().find("after"), std::string::npos);
}

TEST_F(SqLifetimeTest, InstanceKeepsTheObjectAliveUntilCollected)
{
    // s_Alive counts living CThing objects. After native code lets go, the script's global keeps
    // exactly one more alive, and clearing it and collecting brings the count back.
    int before = CThing::s_Alive;
    CThing* thing = NewThing(9);
    Strong<CArgument> value = Strong<CArgument>::Adopt(thing->CreateArgument());
    SetGlobal("held", value);
    value.Reset();
    thing->Release(); // native code lets go; the script still holds it
    EXPECT_EQ(CThing::s_Alive, before + 1);
    EXPECT_TRUE(Run("assert(held.value == 9); held = null;")) << m_Log.Text();
    m_pVM->CollectGarbage();
    EXPECT_EQ(CThing::s_Alive, before);
}

TEST_F(SqLifetimeTest, SameObjectGivesTheSameInstanceUntilItIsReleased)
{
    // Both globals come from the same argument and must be one instance, so a write through first
    // shows through second.
    CThing* thing = NewThing(2);
    Strong<CArgument> value = Strong<CArgument>::Adopt(thing->CreateArgument());
    SetGlobal("first", value);
    SetGlobal("second", value);
    EXPECT_TRUE(Run("assert(first == second); first.value = 5; assert(second.value == 5);")) << m_Log.Text();
    EXPECT_TRUE(Run("first = null; second = null;"));
    m_pVM->CollectGarbage();
    SetGlobal("third", value); // a new instance for the same, still living object
    EXPECT_TRUE(Run("assert(third.value == 5 && echo(third) == third);")) << m_Log.Text();
    // Drops the reference that creating the object gave the test.
    thing->Release();
}

TEST_F(SqLifetimeTest, ObjectDestroyedByNativeCodeLeavesAnEmptyInstance)
{
    CThing* thing = NewThing(1);
    Strong<CArgument> value = Strong<CArgument>::Adopt(thing->CreateArgument());
    SetGlobal("held", value);
    value.Reset();
    // After forced destruction the global still holds the instance, but it converts back as nil,
    // and reading a property fails with the null this error.
    thing->Obliterate(); // forced destruction, whatever the count
    EXPECT_TRUE(Run(R"(assert(kindOf(held) == "ARGUMENT_NIL");
        try { local v = held.value; assert(false); } catch (e) { assert(e.find("'this' is null") != null, e); })"))
        << m_Log.Text();
    EXPECT_TRUE(Run("held = null; collectgarbage();"));
}

// The engine lives only inside the block. The closure and the table cloned out of it must stay
// valid handles after the engine closes, and calling the closure must fail.
TEST(SqEngineLifetimeTest, FunctionsAndValuesOutlivingTheEngineTouchNothing)
{
    CLogCapture log;
    Strong<CArgument> kept[2]; // a closure and a table
    {
        CScripting scripting(nullptr);
        scripting.GetGlobal()->RegisterFunction(
            "keep", "..",
            [](CNativeState* state, int, void* user)
            {
                // user is the kept array passed as the last argument of RegisterFunction; slot 0
                // receives the closure and slot 1 the table.
                auto* slots = static_cast<Strong<CArgument>*>(user);
                // Clone makes copies owned by the test, and Adopt takes over the reference Clone
                // returns.
                slots[0] = Strong<CArgument>::Adopt(state->GetArgument(0)->Clone());
                slots[1] = Strong<CArgument>::Adopt(state->GetArgument(1)->Clone());
                return true;
            },
            kept);
        auto* vm = new CSqScripting(&scripting);
        scripting.AddVM(CSqScripting::GetId(), vm);
        scripting.DefineAllClasses();
        CScriptEnvironment* environment = vm->CreateEnvironment(nullptr, "gone");
        std::string code = "keep(function() {}, {a = 1});";
        CMemoryStream source(code.data(), code.size());
        ASSERT_TRUE(environment->DoFile(&source, "gone.nut"));
        environment->Destroy();
    }
    ASSERT_TRUE(kept[0] && kept[0]->IsFunction());
    ASSERT_TRUE(kept[1] && kept[1]->GetType() == ARGUMENT_SQREF);
    CArgumentArray arguments;
    EXPECT_FALSE(kept[0]->ToFunction()->Call(arguments, nullptr));
    Strong<CArgument> copy = Strong<CArgument>::Adopt(kept[1]->Clone()); // a reference to a closed VM
    kept[0].Reset();                                                     // these release nothing in the closed VM
    kept[1].Reset();
}

struct PushCase
{
    const char* name;
    std::function<CArgument*()> make;
    // Each make returns a newly allocated argument that the test adopts.
    const char* check; // a Squirrel expression on `v` that must be true
};

void PrintTo(const PushCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each value is built in native code, set as the global v and checked by its expression. Doubles
// arrive as Squirrel floats, so a value beyond the float range saturates to a finite magnitude
// while infinity and NaN pass through. The empty kinds (nil, undefined, a null object and an empty
// function) all arrive as null.
const PushCase kPushCases[] = {
    {"Integer", [] { return new CArgumentInteger(5); }, R"(typeof v == "integer" && v == 5)"},
    {"LongInteger", [] { return new CArgumentLongInteger(1ll << 40); }, "v == 1 << 40"},
    {"Float", [] { return new CArgumentFloat(1.5f); }, R"(typeof v == "float" && v == 1.5)"},
    {"Double", [] { return new CArgumentDouble(0.25); }, R"(typeof v == "float" && v == 0.25)"},
    {"DoubleBeyondFloatSaturates", [] { return new CArgumentDouble(1e300); }, "v > 3.0e38 && v < 1.0 / 0"},
    {"NegativeDoubleBeyondFloatSaturates", [] { return new CArgumentDouble(-1e300); }, "v < -3.0e38 && v > -1.0 / 0"},
    {"DoubleInfinityStays", [] { return new CArgumentDouble(HUGE_VAL); }, "v == 1.0 / 0"},
    {"DoubleNaN", [] { return new CArgumentDouble(std::nan("")); }, "v != v"},
    {"Boolean", [] { return new CArgumentBoolean(true); }, "v == true"},
    {"StringWithZero", [] { return new CArgumentString("a\0b", 3); }, "v.len() == 3 && v[1] == 0"},
    {"Bytes",
     []
     {
         const uint8_t bytes[] = {0, 255};
         return new CArgumentBytes(bytes, 2);
     },
     R"(typeof v == "blob" && v.len() == 2 && v[1] == 255)"},
    {"Null", [] { return new CArgument(ARGUMENT_NIL); }, "v == null"},
    {"Undefined", [] { return new CArgument(ARGUMENT_UNDEFINED); }, "v == null"},
    {"NullObject", [] { return new CArgumentObject(nullptr); }, "v == null"},
    {"EmptyFunction", [] { return new CArgumentFunction(); }, "v == null"},
    {"Array",
     []
     {
         auto* array = new CArgumentArray();
         array->AddNumber(int32_t(1));
         array->AddString("two");
         return array;
     },
     R"(v.len() == 2 && v[0] == 1 && v[1] == "two")"},
    {"Map",
     []
     {
         auto* map = new CArgumentMap(2);
         map->Set("k", new CArgumentString("x", 1));
         return map;
     },
     R"(v.k == "x")"},
    {"Vector", [] { return new CArgumentVector3D(CVector3D(1, 2, 3)); }, R"(typeof v == "Vec3")"},
};

class SqPushTest : public CSqFixture, public testing::WithParamInterface<PushCase>
{
};

TEST_P(SqPushTest, ArrivesAsTheSquirrelValue)
{
    // Adopt takes the reference that make() returned without adding another.
    Strong<CArgument> value = Strong<CArgument>::Adopt(GetParam().make());
    SetGlobal("v", value);
    EXPECT_TRUE(Run(std::string("assert(") + GetParam().check + ");")) << m_Log.Text();
}

INSTANTIATE_TEST_SUITE_P(Values, SqPushTest, testing::ValuesIn(kPushCases),
                         [](const testing::TestParamInfo<PushCase>& info) { return info.param.name; });

TEST_F(SqLifetimeTest, NestingBeyondTheDepthLimitIsRefused)
{
    // Root plus 70 levels makes 71 nested arrays, deeper than PushArgument accepts.
    Strong<CArgument> value = Strong<CArgument>::Adopt(new CArgumentArray());
    CArgumentArray* innermost = static_cast<CArgumentArray*>(value.Get());
    for (int level = 0; level < 70; ++level)
    {
        auto* child = new CArgumentArray();
        innermost->Append(child);
        innermost = child;
    }
    HSQUIRRELVM thread = static_cast<CSqScriptEnvironment*>(m_pEnvironment)->GetThread();
    SQInteger top = sq_gettop(thread);
    // The refused push must leave the thread's stack top unchanged, so no partly built value is
    // left on it.
    EXPECT_FALSE(m_pVM->PushArgument(value, thread));
    EXPECT_EQ(sq_gettop(thread), top);
}

TEST_F(SqLifetimeTest, NativeFunctionValueIsCallableFromSquirrel)
{
    // A native CFunction seen from script as a callable value. It returns false unless it gets
    // exactly one argument that converts to a number, and it adds its result only when a holder is
    // given.
    class CDoubler : public CFunction
    {
    public:
        using CFunction::CFunction;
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
    // The test drops its own reference from new; the wrapping argument still lets the script call
    // the doubler, 4 giving 8.
    doubler->Release();
    SetGlobal("double", value);
    EXPECT_TRUE(Run("assert(double(4) == 8);")) << m_Log.Text();
}

} // namespace
