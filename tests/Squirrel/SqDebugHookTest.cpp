// Debug hooks: the events a native hook and a script hook see for small snippets, and how hooks
// behave when removed, when they fail and when debug info is off.
#include "StdTestVM.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

struct Case
{
    const char* name;
    const char* source;
    const char* expected; // events as "<type>:<function>:<line>", space separated; the implicit
                          // return of a script is on the line after its last newline
};

std::string g_Trace; // what NativeHook saw; the tests run on one thread

void Record(std::string& trace, SQInteger type, const SQChar* function, SQInteger line)
{
    if (!trace.empty())
        trace += ' ';
    trace += char(type);
    trace += ':';
    trace += function ? function : "?";
    trace += ':' + std::to_string(line);
}

void NativeHook(HSQUIRRELVM, SQInteger type, const SQChar* source, SQInteger line, const SQChar* function)
{
    EXPECT_STREQ(source, "test");
    Record(g_Trace, type, function, line);
}

std::string CaseName(const testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

const Case kNativeCases[] = {
    {"OneLinePerStatement", "local a = 1\nlocal b = 2\n\na += b\n", "c:main:1 l:main:1 l:main:2 l:main:4 r:main:5"},
    {"CallAndReturnPair", "function f()\n{\n  return 1\n}\nf()\n",
     "c:main:1 l:main:1 l:main:5 c:f:3 l:f:3 r:f:3 r:main:6"},
    {"NestedCalls", "function g() { return 2 }\nfunction f() { return g() }\nf()\n",
     "c:main:1 l:main:1 l:main:2 l:main:3 c:f:2 l:f:2 c:g:1 l:g:1 r:g:1 r:f:2 r:main:4"},
    {"LoopRepeatsBodyLines", "local x = 0\nfor (local i = 0; i < 2; i++)\n  x++\n",
     "c:main:1 l:main:1 l:main:2 l:main:3 l:main:3 r:main:4"},
    {"NativeCallsAreSilent", "local a = [2, 1]\na.sort()\n", "c:main:1 l:main:1 l:main:2 r:main:3"},
    {"UnwoundFrameHasNoReturn", "function f() { throw 1 }\ntry { f() } catch (e) {}\nfunction g() { }\ng()\n",
     "c:main:1 l:main:1 l:main:2 c:f:1 l:f:1 l:main:3 l:main:4 c:g:3 r:g:3 r:main:5"},
};

class NativeHookTest : public testing::TestWithParam<Case>
{
};

TEST_P(NativeHookTest, ReportsEvents)
{
    CStdTestVM vm;
    g_Trace.clear();
    sq_setnativedebughook(vm.GetVM(), NativeHook);
    ASSERT_TRUE(vm.Run(GetParam().source)) << vm.GetError();
    EXPECT_EQ(g_Trace, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(DebugHook, NativeHookTest, testing::ValuesIn(kNativeCases), CaseName);

// Compiled without debug info, a function still reports its calls and returns but no lines.
TEST(DebugHookTest, NoLinesWithoutDebugInfo)
{
    CStdTestVM vm;
    g_Trace.clear();
    sq_enabledebuginfo(vm.GetVM(), SQFalse);
    sq_setnativedebughook(vm.GetVM(), NativeHook);
    ASSERT_TRUE(vm.Run("function f() { return 1 }\nf()\n")) << vm.GetError();
    EXPECT_EQ(g_Trace, "c:main:1 c:f:1 r:f:1 r:main:3");
}

// Frames an error unwound out of the VM must not hide the calls made after it.
TEST(DebugHookTest, CallsAfterAnEscapedErrorAreReported)
{
    CStdTestVM vm;
    sq_setnativedebughook(vm.GetVM(), NativeHook);
    ASSERT_FALSE(vm.Run("function f() { throw 1 }\nf()"));
    g_Trace.clear();
    ASSERT_TRUE(vm.Run("local a = 1")) << vm.GetError();
    EXPECT_EQ(g_Trace, "c:main:1 l:main:1 r:main:1");
}

TEST(DebugHookTest, NullRemovesNativeHook)
{
    CStdTestVM vm;
    g_Trace.clear();
    sq_setnativedebughook(vm.GetVM(), NativeHook);
    sq_setnativedebughook(vm.GetVM(), nullptr);
    ASSERT_TRUE(vm.Run("local a = 1\n")) << vm.GetError();
    EXPECT_EQ(g_Trace, "");
}

// Script hooks: each snippet installs its own hook, which logs into `log`, and prints the log.
const char kScriptHook[] =
    "local log = []\n"
    "function hook(type, source, line, name) {\n"
    "  log.append(type.tochar() + \":\" + name + \":\" + line + \":\" + source)\n"
    "}\n"
    "function show() { local s = \"\"; foreach (e in log) s += (s.len() ? \" \" : \"\") + e; print(s) }\n";

const Case kScriptCases[] = {
    {"SeesLinesCallsAndReturns", "function f() { return 1 }\nsetdebughook(hook)\nf()\nsetdebughook(null)\nshow()",
     "l:main:8:test c:f:6:test l:f:6:test r:f:6:test l:main:9:test"},
    {"RemovedWithNull", "setdebughook(hook)\nsetdebughook(null)\nlocal a = 1\nshow()", "l:main:7:test"},
    {"HookDoesNotReenter",
     "function helper() { return 1 }\n"
     "function hook2(type, source, line, name) { helper(); log.append(name + \":\" + line) }\n"
     "setdebughook(hook2)\nlocal a = 1\nsetdebughook(null)\nshow()",
     "main:9 main:10"},
    {"ErrorInHookIsSurvived",
     "function bad(type, source, line, name) { log.append(line); throw \"hook failed\" }\n"
     "setdebughook(bad)\nlocal a = 1\ntry { throw \"mine\" } catch (e) { a = e }\n"
     "setdebughook(null)\nprint(a + \" \" + log.len())",
     "mine 3"},
};

class ScriptHookTest : public testing::TestWithParam<Case>
{
};

TEST_P(ScriptHookTest, ReportsEvents)
{
    CStdTestVM vm;
    ASSERT_TRUE(vm.Run(std::string(kScriptHook) + GetParam().source)) << vm.GetError();
    EXPECT_EQ(vm.GetOutput(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(DebugHook, ScriptHookTest, testing::ValuesIn(kScriptCases), CaseName);

} // namespace
