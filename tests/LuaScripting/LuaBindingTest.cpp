// Scripts that exercise the binding from the Lua side: each asserts with Lua's own assert, or is
// expected to fail with a given message in the log.
#include "tests/LuaScripting/LuaFixture.h"

#include <vector>

using namespace Tarnwell3D;

namespace
{

// Lua classes numbers differently from JavaScript. 2147483647 is ARGUMENT_LONGINTEGER, while
// math.mininteger // (1 << 32) = -2^63 / 2^32 = -2147483648 stays ARGUMENT_INTEGER. A table with a
// length becomes an array counting only its sequence part: {1, 2, x = 3} counts 2. An empty table
// is a map. A number key becomes text, so 1.5 becomes '1.5', and a boolean key is skipped.
const CLuaScriptCase kPassingScripts[] = {
    {"IntegerTopOfRangeIsLong", "assert(kindOf(2147483647) == 'ARGUMENT_LONGINTEGER')"},
    {"MinusOneIsInteger", "assert(kindOf(-1) == 'ARGUMENT_INTEGER')"},
    {"SmallestIntegerStays32Bit", "assert(kindOf(math.mininteger // (1 << 32)) == 'ARGUMENT_INTEGER')"},
    {"FloatIsDouble", "assert(kindOf(1.5) == 'ARGUMENT_DOUBLE')"},
    {"NaNAndInfinityAreDoubles", "assert(kindOf(0/0) == 'ARGUMENT_DOUBLE' and kindOf(math.huge) == 'ARGUMENT_DOUBLE')\n"
                                 "local nan = echo(0/0) assert(nan ~= nan) assert(echo(-math.huge) == -math.huge)"},
    {"StringKeepsZeroBytes", "local s = echo('a\\0b') assert(#s == 3 and s:byte(2) == 0)"},
    {"TableWithLengthIsArray", "assert(kindOf({1, 2, x = 3}) == 'ARGUMENT_ARRAY' and countOf({1, 2, x = 3}) == 2)"},
    {"TableWithoutLengthIsMap", "assert(kindOf({x = 1, y = 2}) == 'ARGUMENT_MAP' and countOf({x = 1, y = 2}) == 2)"},
    {"EmptyTableIsMap", "assert(kindOf({}) == 'ARGUMENT_MAP')"},
    {"NumberKeysBecomeText", "local m = echo({[1.5] = 'a', [true] = 'skipped'}) assert(m['1.5'] == 'a')"},
    {"NestedTablesRoundTrip", "local t = echo({a = {1, 2, {b = 'c'}}}) assert(t.a[3].b == 'c' and #t.a == 3)"},
    {"NilAndBoolean", "assert(kindOf(nil) == 'ARGUMENT_NIL' and kindOf(false) == 'ARGUMENT_BOOLEAN')"},
    {"MissingArgumentIsNone", "assert(kindOf() == 'none')"},
    {"FunctionIsFunction", "assert(kindOf(print) == 'ARGUMENT_FUNCTION')"},
    {"FunctionComesBackAsItself", "local f = function() end assert(echo(f) == f)"},
    {"CoroutineIsLuaRef",
     "local co = coroutine.create(print) assert(kindOf(co) == 'ARGUMENT_LUAREF' and echo(co) == co)"},
    {"FileHandleIsLuaRef", "assert(kindOf(io.stdout) == 'ARGUMENT_LUAREF' and echo(io.stdout) == io.stdout)"},
    {"WrapperIsObject", "assert(kindOf(Thing(1)) == 'ARGUMENT_OBJECT')"},
    {"SameObjectSameWrapper", "local t = Thing(3) assert(echo(t) == t and rawequal(echo(t), t))"},
    {"ConstructorThroughCall", "assert(Thing(5).value == 5 and Thing().value == 0)"},
    {"PropertySetterAndMethod", "local t = Thing(1) t.value = 10 assert(t:add(5) == 15 and t.value == 15)"},
    {"ReadOnlyGetter", "assert(Thing().name == 'thing')"},
    {"ToStringHandler", "assert(tostring(Thing(4)) == 'Thing(4)')"},
    {"DerivedClassInheritsMembers",
     "local s = SpecialThing(2) assert(s:add(1) == 3 and s:is_a(Thing) and s:is_a(SpecialThing))\n"
     "assert(not Thing():is_a(SpecialThing) and SpecialThing._base == Thing)"},
    {"VectorsCrossAsValueObjects",
     "local v = vector() assert(getmetatable(v) == Vec3 and kindOf(v) == 'ARGUMENT_VECTOR3D')"},
    {"NamespaceFunctions", "assert(tools.echo(7) == 7)"},
    {"NamespacePropertyGetter", "assert(counter == 42)"},
    {"ScriptGlobalsStillWork", "someGlobal = 5 assert(someGlobal == 5 and _G.someGlobal == 5)"},
    {"Constants", "assert(TEST_CONSTANT == 12 and TEST_UNSIGNED == 4294967295)"},
    {"NativeErrorHasPosition",
     "local ok, err = pcall(fail) assert(not ok and err == 'failure 7', err)\n"
     "local ok2, err2 = pcall(function() fail() end) assert(err2:find('^test.lua:2: failure 7'), err2)"},
    {"ArgumentTypeError", "local ok, err = pcall(Thing, 'x') assert(err:find('Expected integer for argument 1'), err)"},
    {"MethodOnWrongReceiver",
     "local ok, err = pcall(Thing.add, io.stdout, 1) assert(not ok and err:find(\"'this' is null\"), err)"},
    {"ReadOnlyPropertyRefused",
     "local ok, err = pcall(function() Thing().name = 'x' end) assert(err:find(\"property 'name' readonly\"), err)"},
    {"UnknownPropertyRefused",
     "local ok, err = pcall(function() Thing().colour = 1 end) assert(err:find(\"property 'colour' not found\"), err)"},
    {"ReadOnlyNamespaceProperty",
     "local ok, err = pcall(function() counter = 1 end) assert(err:find(\"property 'counter' readonly\"), err)"},
    {"SelfReferencingTableStops",
     "local t = {} t[1] = t local ok, err = pcall(echo, t) assert(not ok and err:find('nested deeper'), err)\n"
     "local m = {} m.m = m assert(not pcall(echo, m))"},
    {"DeepButFiniteTablePasses",
     "local t = {} local c = t for i = 1, 60 do c[1] = {} c = c[1] end assert(kindOf(t) == 'ARGUMENT_ARRAY')"},
    {"LargeArrayPasses",
     "local t = {} for i = 1, 100000 do t[i] = i end local r = echo(t) assert(#r == 100000 and r[100000] == 100000)"},
    {"FinaliserIsIdempotent",
     "local t = Thing(1) local gc = getmetatable(t).__gc gc(t) gc(t)\n"
     "local ok, err = pcall(function() return t.value end) assert(not ok and err:find(\"'this' is null\"), err)\n"
     "assert(kindOf(t) == 'ARGUMENT_NIL')"},
    {"SwappedMetatableIsNoWrapper",
     "local f = io.tmpfile or io.stdout debug.setmetatable(f, getmetatable(Thing()))\n"
     "local ok, err = pcall(function() return f.value end) assert(not ok and err:find(\"'this' is null\"), err)\n"
     "assert(kindOf(f) == 'ARGUMENT_LUAREF')"},
};

// The same test class and naming are used for the sandbox table further down.
INSTANTIATE_TEST_SUITE_P(Binding, CLuaScriptTest, testing::ValuesIn(kPassingScripts), LuaScriptCaseName);

// Each case checks what the per-environment libraries remove or restrict. debug.gethook stays
// while debug.sethook goes, and os.exit stays callable but is refused while no exit handler is
// set.
const CLuaScriptCase kSandboxScripts[] = {
    {"NoFileOpening", "assert(io.open == nil and io.popen == nil and io.lines == nil and io.tmpfile == nil)"},
    {"NoProcessControl", "assert(os.execute == nil and os.getenv == nil and os.remove == nil and os.rename == nil)"},
    {"NoTemporaryNames", "assert(os.tmpname == nil)"},
    {"NoFileLoading", "assert(dofile == nil and loadfile == nil and require == nil and package == nil)"},
    {"NoRegistryOrHooks", "assert(debug.getregistry == nil and debug.sethook == nil and debug.gethook ~= nil)"},
    {"ExitStaysReachable", "assert(type(os.exit) == 'function')"},
    {"ExitRefusedWithoutServer", "local ok, err = pcall(os.exit, 0) assert(not ok and err:find('not available'), err)"},
    {"PrecompiledChunkRefused",
     "local f, err = load(string.dump(function() return 1 end)) assert(f == nil and err:find('binary'), err)"},
    {"LoadUsesTheResourceEnvironment", "y = 3 assert(load('return y')() == 3)"},
    {"LoadWithGivenEnvironment", "local f = load('return x', 'chunk', 'b', {x = 5}) assert(f() == 5)"},
    {"LoadFromReaderFunction", "local parts = {'return ', '1 + ', '2'} local i = 0\n"
                               "local f = load(function() i = i + 1 return parts[i] end) assert(f() == 3)"},
    {"LoadReportsSyntaxError", "local f, err = load('return +') assert(f == nil and type(err) == 'string')"},
    {"InputTakesHandlesOnly",
     "local ok, err = pcall(io.input, '/etc/passwd') assert(not ok and err:find('file handle expected'), err)\n"
     "assert(io.input(io.stdin) == io.stdin)"},
    {"OutputTakesHandlesOnly", "assert(not pcall(io.output, 'out.txt'))"},
    {"SetLocaleOnlyQueries", "assert(os.setlocale('C') == nil and type(os.setlocale()) == 'string')"},
    {"NativeUpvaluesHidden",
     "assert(not pcall(debug.setupvalue, echo, 1, 1) and not pcall(debug.getupvalue, echo, 1))\n"
     "local a = 1 local function f() return a end assert(debug.getupvalue(f, 1) == 'a')"},
    {"EnvironmentIsItsOwnGlobalTable", "assert(_G == _ENV and _G.print == print)"},
    {"LibrariesAreCopies", "string.upper = nil assert(('x'):upper() == 'X')"},
};

// Instantiated under a different prefix, so these names do not clash with the binding cases.
INSTANTIATE_TEST_SUITE_P(Sandbox, CLuaScriptTest, testing::ValuesIn(kSandboxScripts), LuaScriptCaseName);

class LuaEnvironmentTest : public CLuaFixture
{
};

// The handler records every status in order. os.exit(3) gives 3, true gives 0, false gives 1 and
// no argument gives 0, so the expected list is {3, 0, 1, 0}.
TEST_F(LuaEnvironmentTest, ExitAsksTheServerToStop)
{
    std::vector<int> requests;
    // With a handler set, os.exit hands the status to it and the run carries on to the next call.
    m_Scripting.SetExitHandler([&requests](int status) { requests.push_back(status); });
    EXPECT_TRUE(Run("os.exit(3) os.exit(true) os.exit(false) os.exit()")) << m_Log.Text();
    EXPECT_EQ(requests, (std::vector<int>{3, 0, 1, 0}));
}

TEST_F(LuaEnvironmentTest, ResourcesDoNotSeeEachOthersGlobals)
{
    // A second environment in the same VM, used to show that globals and library tables are kept
    // per environment.
    CScriptEnvironment* other = m_pVM->CreateEnvironment(nullptr, "other");
    ASSERT_TRUE(Run("shared = 1"));
    // Removing string.format here must leave the "test" environment's copy in place, which the
    // next run checks.
    EXPECT_TRUE(Run("assert(shared == nil) string.format = nil", other)) << m_Log.Text();
    EXPECT_TRUE(Run("assert(shared == 1 and string.format ~= nil)")) << m_Log.Text();
    other->Destroy();
}

TEST_F(LuaEnvironmentTest, PrintJoinsWithTabsAndEscapesControlCharacters)
{
    // Arguments are joined with tabs, and control characters are escaped, so the newline appears
    // as \n and ESC as \x1B. A printed string cannot start a new log line or carry terminal colour
    // codes.
    ASSERT_TRUE(Run("print(1, nil, true)\nprint('line\\n[fake] entry\\27[31m')"));
    std::string log = m_Log.Text();
    EXPECT_NE(log.find("1\tnil\ttrue"), std::string::npos) << log;
    EXPECT_NE(log.find("line\\n[fake] entry\\x1B[31m"), std::string::npos) << log;
}

TEST_F(LuaEnvironmentTest, RuntimeErrorLogsResourceFileLineAndStack)
{
    EXPECT_FALSE(Run("local function inner()\n  error('boom')\nend\ninner()\n"));
    std::string log = m_Log.Text();
    EXPECT_NE(log.find("SCRIPT ERROR: test.lua:2: boom"), std::string::npos) << log;
    EXPECT_NE(log.find("in resource 'test'"), std::string::npos) << log;
    EXPECT_NE(log.find("stack traceback:"), std::string::npos) << log;
    EXPECT_NE(log.find("test.lua:4:"), std::string::npos) << log;
}

TEST_F(LuaEnvironmentTest, CompileErrorIsLoggedAndFails)
{
    // A compile error fails the run, but the environment stays usable for the next one.
    EXPECT_FALSE(Run("x = = 1"));
    EXPECT_NE(m_Log.Text().find("SCRIPT ERROR: test.lua:1:"), std::string::npos) << m_Log.Text();
    EXPECT_TRUE(Run("x = 1")); // the environment goes on working
}

TEST_F(LuaEnvironmentTest, ErrorObjectThatIsNoStringIsDescribed)
{
    // A table raised as the error has no message, so the log describes the error object's type
    // instead.
    EXPECT_FALSE(Run("error({})"));
    EXPECT_NE(m_Log.Text().find("SCRIPT ERROR: (error object is a table value)"), std::string::npos) << m_Log.Text();
}

// Every script loops forever. One keeps catching errors with pcall and one loops inside a
// coroutine, so the timeout has to get through both.
const CLuaScriptCase kRunawayScripts[] = {
    {"EndlessLoop", "while true do end"},
    {"LoopCatchingTheError", "while true do pcall(function() while true do end end) end"},
    {"EndlessRecursionInCoroutine", "local co = coroutine.wrap(function() while true do end end) co()"},
    {"EndlessStringWork", "local s = '' while true do s = ('x'):rep(10) .. s:sub(1, 100) end"},
};

class LuaTimeoutTest : public CLuaFixture, public testing::WithParamInterface<CLuaScriptCase>
{
};

TEST_P(LuaTimeoutTest, IsStoppedAndTheEngineGoesOn)
{
    // A 50 ms timeout; the log message must quote this number.
    m_Scripting.GetBudget().SetTimeout(50);
    EXPECT_FALSE(Run(GetParam().script));
    EXPECT_NE(m_Log.Text().find("ran longer than 50 ms"), std::string::npos) << m_Log.Text();
    // Once the runaway is stopped, the budget is no longer counting.
    EXPECT_FALSE(m_Scripting.GetBudget().IsRunning());
    // The same environment must still run ordinary code afterwards.
    EXPECT_TRUE(Run("assert(1 + 1 == 2)"));
}

INSTANTIATE_TEST_SUITE_P(Budget, LuaTimeoutTest, testing::ValuesIn(kRunawayScripts), LuaScriptCaseName);

} // namespace
