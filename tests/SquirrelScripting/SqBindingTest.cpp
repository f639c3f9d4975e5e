// Scripts that exercise the binding from the Squirrel side: each asserts with Squirrel's own
// assert, or is expected to fail with a given message in the log.
#include "tests/SquirrelScripting/SqFixture.h"

#include <algorithm>

using namespace Tarnwell3D;

namespace
{

// A named script run in the fixture's environment. It passes only when the run succeeds, so a
// failing Squirrel assert or an uncaught throw fails the test.
struct ScriptCase
{
    const char* name;
    const char* script;
};

// Lets gtest name the case in failure messages instead of printing the struct's bytes.
void PrintTo(const ScriptCase& c, std::ostream* os)
{
    *os << c.name;
}

// Every kind of Squirrel value on its way into native code.
const ScriptCase kConversionScripts[] = {
    {"NullIsNil", R"~(assert(kindOf(null) == "ARGUMENT_NIL");)~"},
    {"BoolIsBoolean", R"~(assert(kindOf(false) == "ARGUMENT_BOOLEAN" && echo(true) == true);)~"},
    {"IntegerBelowTopIs32Bit", R"~(assert(kindOf(2147483646) == "ARGUMENT_INTEGER");)~"},
    {"IntegerTopOfRangeIsLong", R"~(assert(kindOf(2147483647) == "ARGUMENT_LONGINTEGER");)~"},
    {"SmallestIntegerStays32Bit",
     R"~(assert(kindOf(-2147483648) == "ARGUMENT_INTEGER" && kindOf(-2147483649) == "ARGUMENT_LONGINTEGER");)~"},
    {"LongIntegerRoundTrips", R"~(assert(echo(9007199254740993) == 9007199254740993);)~"},
    {"FloatIsFloat", R"~(assert(kindOf(1.5) == "ARGUMENT_FLOAT" && echo(1.5) == 1.5);)~"},
    {"InfinityAndNaNStayFloats",
     R"~(local inf = 1.0 / 0; assert(kindOf(inf) == "ARGUMENT_FLOAT" && echo(-inf) == -inf);
        local nan = echo(inf - inf); assert(nan != nan);)~"},
    {"NonFiniteSaturatesIntoIntegers",
     R"~(assert(Thing(1.0 / 0).value == 2147483647 && Thing(-1.0 / 0).value == -2147483648);)~"},
    {"StringKeepsZeroBytes", R"~(local s = echo("a\x00b"); assert(s.len() == 3 && s[1] == 0);)~"},
    {"ArrayIsArray", R"~(assert(kindOf([1, 2]) == "ARGUMENT_ARRAY" && countOf([1, [2, 3], "x"]) == 3);)~"},
    {"NestedArraysRoundTrip", R"~(local a = echo([1, [2, [3, "x"]]]); assert(a[1][1][1] == "x");)~"},
    {"GeneratorInArrayRefused",
     R"~(function gen() { yield 1; }
        try { echo([gen()]); assert(false); } catch (e) { assert(e == "cannot iterate a generator", e); })~"},
    {"SelfContainingArrayStops",
     R"~(local a = []; a.append(a);
        try { echo(a); assert(false); } catch (e) { assert(e.find("nested deeper") != null, e); })~"},
    {"DeepButFiniteArrayPasses",
     R"~(local a = []; local c = a; for (local i = 0; i < 60; i++) { local n = []; c.append(n); c = n; }
        assert(kindOf(a) == "ARGUMENT_ARRAY");)~"},
    {"ClosureIsFunction", R"~(local f = function() {}; assert(kindOf(f) == "ARGUMENT_FUNCTION");)~"},
    {"ClosureComesBackAsItself", R"~(local f = function() { return 3; }; assert(echo(f) == f && echo(f)() == 3);)~"},
    {"TableIsReference", R"~(local t = {a = 1}; assert(kindOf(t) == "ARGUMENT_SQREF" && echo(t) == t);)~"},
    {"ClassIsReference", R"~(class C {}; assert(kindOf(C) == "ARGUMENT_SQREF" && echo(C) == C);)~"},
    {"NativeClosureIsReference", R"~(assert(kindOf(print) == "ARGUMENT_SQREF" && echo(print) == print);)~"},
    {"ThreadIsReference", R"~(local t = newthread(print); assert(kindOf(t) == "ARGUMENT_SQREF" && echo(t) == t);)~"},
    {"ScriptInstanceIsReference",
     R"~(class C {}; local c = C(); assert(kindOf(c) == "ARGUMENT_SQREF" && echo(c) == c);)~"},
    {"BlobIsBytes",
     R"~(local b = blob(3); b[0] = 65; b[2] = 0; assert(kindOf(b) == "ARGUMENT_BYTES");
        local c = echo(b); assert(typeof c == "blob" && c.len() == 3 && c[0] == 65 && c != b);)~"},
    {"NativeInstanceIsObject", R"~(assert(kindOf(Thing(1)) == "ARGUMENT_OBJECT");)~"},
    {"VectorsCrossAsValueObjects",
     R"~(local v = vector(); assert(typeof v == "Vec3" && kindOf(v) == "ARGUMENT_VECTOR3D");)~"},
    {"MissingArgumentIsNone", R"~(assert(kindOf() == "none");)~"},
};

// The native classes and namespaces as scripts use them.
const ScriptCase kBindingScripts[] = {
    {"SameObjectSameInstance", R"~(local t = Thing(3); assert(echo(t) == t);)~"},
    {"ConstructorAndProperties", R"~(assert(Thing(5).value == 5 && Thing().value == 0 && Thing().name == "thing");)~"},
    {"PropertySetterAndMethod", R"~(local t = Thing(1); t.value = 10; assert(t.add(5) == 15 && t.value == 15);)~"},
    {"TypeOfIsTheClassName", R"~(assert(typeof Thing(1) == "Thing" && typeof SpecialThing(1) == "SpecialThing");)~"},
    {"ToStringHandler", R"~(assert(Thing(4).tostring() == "Thing(4)");)~"},
    {"DerivedClassInheritsMembers",
     R"~(local s = SpecialThing(2); assert(s.add(1) == 3 && s instanceof Thing && !(Thing() instanceof SpecialThing));)~"},
    {"CloneMakesANewObjectOrFails",
     R"~(try { local c = clone Thing(1); assert(false); } catch (e) { assert(e.len() > 0); })~"},
    {"NamespaceFunctions", R"~(assert(tools.echo(7) == 7);)~"},
    {"NamespacePropertyGetter", R"~(assert(counter == 42);)~"},
    {"ReadOnlyNamespaceProperty",
     R"~(try { counter = 1; assert(false); } catch (e) { assert(e == "property 'counter' readonly", e); })~"},
    {"UnknownGlobalStillMissing",
     R"~(try { local x = nothingHere; assert(false); } catch (e) { assert(e == "the index 'nothingHere' does not exist", e); })~"},
    {"ScriptGlobalsStillWork", R"~(someGlobal <- 5; assert(someGlobal == 5 && getroottable().someGlobal == 5);)~"},
    {"Constants",
     R"~(assert(TEST_CONSTANT == 12 && TEST_UNSIGNED == 4294967295 && !("TEST_CONSTANT" in getroottable()));)~"},
    {"NativeErrorIsThrown", R"~(try { fail(); assert(false); } catch (e) { assert(e == "failure 7", e); })~"},
    {"ArgumentTypeError",
     R"~(try { Thing("x"); assert(false); } catch (e) { assert(e.find("Expected integer for argument 1") != null, e); })~"},
    {"ReadOnlyPropertyRefused",
     R"~(try { Thing().name = "x"; assert(false); } catch (e) { assert(e == "property 'name' readonly", e); })~"},
    {"UnknownPropertyRefused",
     R"~(try { Thing().colour = 1; assert(false); } catch (e) { assert(e == "property 'colour' not found", e); })~"},
    {"UnknownMemberIsMissing",
     R"~(try { local x = Thing().colour; assert(false); } catch (e) { assert(e.find("colour") != null, e); })~"},
    {"MethodOnForeignInstanceHasNoThis",
     R"~(class Fake { function _typeof() { return "Thing"; } };
        try { Thing.add.call(Fake(), 1); assert(false); } catch (e) { assert(e.find("'this' is null") != null, e); }
        try { Thing.add.call(blob(64), 1); assert(false); } catch (e) { assert(e.find("'this' is null") != null, e); }
        try { Thing.add.call(stdout, 1); assert(false); } catch (e) { assert(e.find("'this' is null") != null, e); })~"},
    {"DerivingFromANativeClassFails",
     R"~(try { compilestring("class Mine extends Thing {}")(); assert(false); }
        catch (e) { assert(e == "this class cannot be inherited", e); })~"},
};

// Both the conversion table and the binding table are instantiated on this one fixture, under the
// prefixes IntoNative and Binding.
class SqConversionTest : public CSqFixture, public testing::WithParamInterface<ScriptCase>
{
};

// The log is shown on failure because the assert message and any script error are written there.
TEST_P(SqConversionTest, Passes)
{
    EXPECT_TRUE(Run(GetParam().script)) << m_Log.Text();
}

// The case name becomes the test name, so names must be unique within a table and valid as gtest
// identifiers.
INSTANTIATE_TEST_SUITE_P(IntoNative, SqConversionTest, testing::ValuesIn(kConversionScripts),
                         [](const testing::TestParamInfo<ScriptCase>& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(Binding, SqConversionTest, testing::ValuesIn(kBindingScripts),
                         [](const testing::TestParamInfo<ScriptCase>& info) { return info.param.name; });

// What a resource's root table offers and withholds.
const ScriptCase kSandboxScripts[] = {
    {"NoProcessOrFileFunctions",
     R"~(local root = getroottable();
        foreach (name in ["system", "remove", "rename", "dofile", "loadfile", "writeclosuretofile", "getenv", "file"])
            assert(!(name in root), name);)~"},
    {"StandardStreamsOpenNoFile",
     R"~(try { stdout.getclass()("/tmp/brindle-sandbox", "w"); assert(false); }
        catch (e) { assert(e == "a standard stream cannot be constructed", e); })~"},
    {"StandardLibrariesPresent",
     R"~(assert(format("%d", 5) == "5" && split("a,b", ",").len() == 2 && regexp("a+").match("aa"));
        assert(RAND_MAX == 2147483647 && PI > 3.14 && typeof blob(1) == "blob" && clock() >= 0);)~"},
    {"CompileStringSeesTheConstants", R"~(assert(compilestring("return TEST_CONSTANT;")() == 12);)~"},
};

// Sandbox scripts run in the same fixture environment, so their checks describe what a resource's
// root table holds.
class SqSandboxTest : public CSqFixture, public testing::WithParamInterface<ScriptCase>
{
};

TEST_P(SqSandboxTest, Holds)
{
    EXPECT_TRUE(Run(GetParam().script)) << m_Log.Text();
}

INSTANTIATE_TEST_SUITE_P(Sandbox, SqSandboxTest, testing::ValuesIn(kSandboxScripts),
                         [](const testing::TestParamInfo<ScriptCase>& info) { return info.param.name; });

class SqEnvironmentTest : public CSqFixture
{
};

// A second environment is created with no resource. Writes made in the first, a new global and an
// overwritten format, must not show in the second, while the constant TEST_CONSTANT still resolves
// there.
TEST_F(SqEnvironmentTest, ResourcesDoNotSeeEachOthersGlobalsButShareConstants)
{
    CScriptEnvironment* other = m_pVM->CreateEnvironment(nullptr, "other");
    ASSERT_TRUE(Run("shared <- 1; format <- null;"));
    EXPECT_TRUE(Run(R"~(assert(!("shared" in getroottable()) && format("%d", TEST_CONSTANT) == "12");)~", other))
        << m_Log.Text();
    // The fixture destroys only its own environment, so the extra one is destroyed here.
    other->Destroy();
}

// print output reaches the log with the newline and the escape byte spelled out, so a script
// cannot start a fake log line or send terminal codes. The expected text doubles the backslashes
// to match those spellings.
TEST_F(SqEnvironmentTest, PrintGoesToTheLogEscaped)
{
    ASSERT_TRUE(Run(R"~(print("line\n[fake] entry\x1B[31m");)~"));
    EXPECT_NE(m_Log.Text().find("line\\n[fake] entry\\x1B[31m"), std::string::npos) << m_Log.Text();
}

TEST_F(SqEnvironmentTest, RuntimeErrorLogsResourceFileLineAndStack)
{
    EXPECT_FALSE(Run("function inner() {\n  throw \"boom\";\n}\ninner();\n"));
    std::string log = m_Log.Text();
    EXPECT_NE(log.find("SCRIPT ERROR: test.nut:2: boom"), std::string::npos) << log;
    EXPECT_NE(log.find("in resource 'test'"), std::string::npos) << log;
    EXPECT_NE(log.find("stack traceback:"), std::string::npos) << log;
    EXPECT_NE(log.find("test.nut:4:"), std::string::npos) << log;
}

TEST_F(SqEnvironmentTest, NativeErrorIsReportedAtTheCallingLine)
{
    EXPECT_FALSE(Run("local x = 1;\nfail();\n"));
    EXPECT_NE(m_Log.Text().find("SCRIPT ERROR: test.nut:2: failure 7"), std::string::npos) << m_Log.Text();
}

// A compile error must be logged with file and line, and the environment must still run the next
// snippet.
TEST_F(SqEnvironmentTest, CompileErrorIsLoggedAndFails)
{
    EXPECT_FALSE(Run("local x = = 1;"));
    EXPECT_NE(m_Log.Text().find("SCRIPT ERROR: test.nut:1:"), std::string::npos) << m_Log.Text();
    EXPECT_TRUE(Run("local x = 1;")); // the environment goes on working
}

// Throwing a table still yields a log entry with the place, and a fixed description stands in for
// the message.
TEST_F(SqEnvironmentTest, ErrorObjectThatIsNoStringIsDescribed)
{
    EXPECT_FALSE(Run("throw {};"));
    EXPECT_NE(m_Log.Text().find("SCRIPT ERROR: test.nut:1: (error object is not a string)"), std::string::npos)
        << m_Log.Text();
}

// The suspend runs are not checked; only the runs after them must succeed. A suspend at top level
// or inside a function must leave the resource's thread usable, while a thread made with newthread
// suspends with 2 and wakes up to return 3.
TEST_F(SqEnvironmentTest, SuspendingTheResourcesOwnThreadLeavesItUsable)
{
    Run("suspend(1);");
    EXPECT_TRUE(
        Run("local t = newthread(function() { suspend(2); return 3; }); assert(t.call() == 2 && t.wakeup() == 3);"))
        << m_Log.Text();
    Run("function f() { suspend(); } f();");
    EXPECT_TRUE(Run("assert(1 + 1 == 2);")) << m_Log.Text();
}

TEST_F(SqEnvironmentTest, ByteOrderMarkIsSkipped)
{
    // The buffer starts with the UTF-8 byte order mark, which must be skipped before compiling.
    EXPECT_TRUE(Run("\xEF\xBB\xBFlocal x = 1; assert(x == 1);")) << m_Log.Text();
}

// Scripts that never end on their own: a plain loop, a loop that catches whatever stops its inner
// loop and starts again, loops inside a thread and a generator, and a loop that keeps building new
// strings.
const ScriptCase kRunawayScripts[] = {
    {"EndlessLoop", "while (true) {}"},
    {"LoopCatchingTheError", "while (true) { try { while (true) {} } catch (e) {} }"},
    {"EndlessLoopInAThread", "local t = newthread(function() { while (true) {} }); t.call();"},
    {"EndlessLoopInAGenerator", "function g() { while (true) {} yield 1; } resume g();"},
    {"EndlessStringWork",
     R"~(local s = ""; while (true) { s = "xxxxxxxxxx" + s.slice(0, s.len() < 100 ? s.len() : 100); })~"},
};

class SqTimeoutTest : public CSqFixture, public testing::WithParamInterface<ScriptCase>
{
};

// With a 50 ms budget each runaway script must be stopped, the timeout logged and the budget left
// not running.
TEST_P(SqTimeoutTest, IsStoppedAndTheEngineGoesOn)
{
    m_Scripting.GetBudget().SetTimeout(50);
    EXPECT_FALSE(Run(GetParam().script));
    EXPECT_NE(m_Log.Text().find("ran longer than 50 ms"), std::string::npos) << m_Log.Text();
    EXPECT_FALSE(m_Scripting.GetBudget().IsRunning());
    // The next run in the same environment must succeed, so a stopped script leaves nothing behind
    // that blocks the engine.
    EXPECT_TRUE(Run("assert(1 + 1 == 2);")) << m_Log.Text();
}

INSTANTIATE_TEST_SUITE_P(Budget, SqTimeoutTest, testing::ValuesIn(kRunawayScripts),
                         [](const testing::TestParamInfo<ScriptCase>& info) { return info.param.name; });

// Recursion nobody catches: the error must reach the log like any other, with the place it
// happened and the frames, although the call stack is full when it is reported.
struct OverflowCase
{
    const char* name;
    const char* script;
    const char* place; // "file:line: " of the failing frame
};

const OverflowCase kUncaughtOverflows[] = {
    {"ScriptRecursion", "\nfunction f(n) {\n  return f(n + 1) + 1;\n}\nf(0);", "test.nut:3: stack overflow"},
    {"RecursionThroughNativeCalls", "function f(x) { return [1].map(f); }\nf(0);", "test.nut:1: stack overflow"},
    {"RecursionThroughMetamethods", "class A { function _get(k) { return this[k + \"x\"]; } }\nprint(A().a);",
     "test.nut:2: stack overflow"}, // metamethod frames carry no line: the place is the outer read
    {"ManyLocalsPerFrame",
     "function f(n) { local a = 1, b = 2, c = 3, d = 4, e = 5, g = 6, h = 7, i = 8, j = 9, k = 10, l = 11, m = 12,"
     " o = 13, p = 14, q = 15, r = 16, s = 17; return f(n + 1) + a; }\nf(0);",
     "test.nut:1: stack overflow"},
};

class SqStackOverflowTest : public CSqFixture, public testing::WithParamInterface<OverflowCase>
{
};

// The uncaught overflow must be logged with its place and a traceback.
TEST_P(SqStackOverflowTest, UncaughtIsReportedWithPlaceAndStack)
{
    EXPECT_FALSE(Run(GetParam().script));
    const std::string log = m_Log.Text();
    EXPECT_NE(log.find(std::string("SCRIPT ERROR: ") + GetParam().place), std::string::npos) << log;
    EXPECT_NE(log.find("stack traceback:"), std::string::npos) << log;
    // Every line in the whole log is counted, and the limit of 40 means the traceback must be cut
    // short rather than list every frame.
    EXPECT_LT(std::count(log.begin(), log.end(), '\n'), 40) << "thousands of frames flood the log";
    // The environment must run again after its stack was full.
    EXPECT_TRUE(Run("assert(1 + 1 == 2);")) << m_Log.Text();
}

INSTANTIATE_TEST_SUITE_P(Recursion, SqStackOverflowTest, testing::ValuesIn(kUncaughtOverflows),
                         [](const testing::TestParamInfo<OverflowCase>& info) { return info.param.name; });

} // namespace
