// Conformance of classes, metamethods, delegation, generators, threads, weak references and the
// default delegates, plus the table of scripts that must stop with a given error.
#include "SqScriptRunner.h"

#include <gtest/gtest.h>

namespace
{
// A fixture separate from SqLanguageTest, running the object-model tables through the same runner;
// each case again starts from a fresh RunSqSnippet call.
class SqObjectTest : public ::testing::TestWithParam<tSqCase>
{
};

// Passes only when the snippet both finishes without error and prints exactly the expected text;
// EXPECT lets both mismatches appear in one run.
TEST_P(SqObjectTest, PrintsExpectedOutput)
{
    tSqRunResult r = RunSqSnippet(GetParam().m_code);
    EXPECT_TRUE(r.m_ok) << r.m_error;
    EXPECT_EQ(r.m_output, GetParam().m_expected);
}

// StaticMembers gives 4 + 4 = 8 because an instance also reads the static. Attributes sums the
// class attribute n = 1, read with null, and the member x's m = 2. IterateClass sums the members'
// default values 1 + 2. FieldsAreCopiedPerInstance shows that setting a.v leaves b.v at 0.
const tSqCase kClasses[] = {
    {"FieldsAndConstructor", "class A { x = 1; constructor(v) { x = v; } } print(A(5).x + A(6).x)", "11"},
    {"Inheritance",
     "class A { function f() { return \"A\"; } } class B extends A { function f() { return \"B\" + base.f(); } } "
     "print(B().f())",
     "BA"},
    {"BaseConstructor",
     "class A { a = 0; constructor() { a = 1; } } class B extends A { b = 0; constructor() { base.constructor(); b = "
     "2; } } local o = B(); print(o.a + o.b)",
     "3"},
    {"StaticMembers", "class A { static s = 4; } print(A.s + A().s)", "8"},
    {"InstanceOf",
     "class A {} class B extends A {} local b = B(); print((b instanceof A) + \" \" + (A() instanceof B))",
     "true false"},
    {"Attributes",
     "class A </ n = 1 /> { </ m = 2 /> x = 0; } print(A.getattributes(null).n + A.getattributes(\"x\").m)", "3"},
    {"FieldsAreCopiedPerInstance", "class A { v = 0; } local a = A(), b = A(); a.v = 3; print(b.v)", "0"},
    {"ClassInTable", "T <- {}; class T.C { x = 2; } print(T.C().x)", "2"},
    {"GetClassAndInstance", "class A { x = 7; } local a = A(); print((a.getclass() == A) + \" \" + A.instance().x)",
     "true 7"},
    {"IterateClass", "class A { x = 1; y = 2; } local s = 0; foreach (k, v in A) s += v; print(s)", "3"},
    {"MethodsSeeMembersWithoutThis", "class A { n = 2; function twice() { return n * 2; } } print(A().twice())", "4"},
};
// Registered under the Classes prefix; test names come from each case's name field.
INSTANTIATE_TEST_SUITE_P(Classes, SqObjectTest, ::testing::ValuesIn(kClasses), tSqCaseName());

// Arithmetic traces V(5)+V(3) = 8, minus V(1) = 7, times 4 = 28, divided by 2 = 14, modulo 5 = 4;
// _mul, _div and _modulo take a plain number as o. InheritedMetamethod prints from _inherited
// alone, when B is declared, with B's attribute k = 1. NewMemberMetamethod records both x and f
// but never stores them, so "x" in B is false. Nexti yields indices 0, 1, 2 until null, and _get
// maps them to 0, 10, 20.
const tSqCase kMetamethods[] = {
    {"Arithmetic",
     "class V { x = 0; constructor(a) { x = a; } function _add(o) { return V(x + o.x); } function _sub(o) { return V(x "
     "- o.x); } "
     "function _mul(o) { return V(x * o); } function _div(o) { return V(x / o); } function _modulo(o) { return V(x % "
     "o); } "
     "function _unm() { return V(-x); } } print(((V(5) + V(3) - V(1)) * 4 / 2 % 5).x + \" \" + (-V(2)).x)",
     "4 -2"},
    {"IntegerOperand",
     "class V { x = 0; constructor(a) { x = a; } function _add(o) { return \"add\" + o; } function _sub(o) { return "
     "\"sub\" + o; } } print(V(1) + 2); print(V(1) - 3)",
     "add2sub3"},
    {"CompareAndCmp",
     "class V { x = 0; constructor(a) { x = a; } function _cmp(o) { return x <=> o.x; } } print((V(1) < V(2)) + \" \" "
     "+ (V(3) <=> V(2)))",
     "true 1"},
    {"ToStringAndTypeOf",
     "class V { function _tostring() { return \"vec\"; } function _typeof() { return \"V\"; } } print(V() + \" \" + "
     "typeof V())",
     "vec V"},
    {"GetAndSet",
     "class P { d = null; constructor() { d = {}; } function _get(k) { return \"get_\" + k; } function _set(k, v) { "
     "d[k] <- v; } } "
     "local p = P(); p.q = 3; print(p.zz + p.d.q)",
     "get_zz3"},
    {"CallMetamethod", "local t = {}.setdelegate({ function _call(self, a) { return a * 2; } }); print(t(21))", "42"},
    {"ClonedMetamethod",
     "class A { n = 0; function _cloned(o) { n = o.n + 1; } } local a = A(); local b = clone a; print(b.n)", "1"},
    {"InheritedMetamethod",
     "class A { function _inherited(attr) { ::print(\"inh\" + attr.k + (this != A)); } } class B extends A </ k = 1 /> "
     "{}",
     "inh1true"},
    {"NewMemberMetamethod",
     "class A { static names = []; function _newmember(k, v, a, s) { names.append(k); } } class B extends A { x = 1; "
     "function f() {} } print(B.names.len() + B.names[0] + (\"x\" in B))",
     "2xfalse"},
    {"NewSlotAndDelSlot",
     "local t = {}.setdelegate({ function _newslot(k, v) { ::print(\"new\" + k); } function _delslot(k) { "
     "::print(\"del\" + k); } }); t.a <- 1; delete t.b;",
     "newadelb"},
    {"Nexti",
     "class R { function _nexti(i) { return i == null ? 0 : (i < 2 ? i + 1 : null); } function _get(i) { return i * "
     "10; } } foreach (k, v in R()) print(v + \",\")",
     "0,10,20,"},
    {"TableDelegation", "local parent = {x = 5}; local t = {}.setdelegate(parent); print(t.x + \" \" + t.rawin(\"x\"))",
     "5 false"},
};
// Registered under the Metamethods prefix.
INSTANTIATE_TEST_SUITE_P(Metamethods, SqObjectTest, ::testing::ValuesIn(kMetamethods), tSqCaseName());

// GeneratorResume gets 1, 2 and then the return value 3 before the status reads dead. In
// ThreadSuspendWakeup, call(1) suspends with 2 and the status is suspended; wakeup(5) makes
// suspend return 5, the function returns 10 and the thread is idle. ThreadLoop's call yields 0,
// the first wakeup 1 and the second 2.
const tSqCase kGeneratorsAndThreads[] = {
    {"GeneratorForeach",
     "function g(n) { for (local i = 0; i < n; i++) yield i * i; } foreach (v in g(4)) print(v + \",\")", "0,1,4,9,"},
    {"GeneratorResume",
     "local g = (function() { yield 1; yield 2; return 3; })(); print(resume g); print(resume g); print(resume g); "
     "print(g.getstatus())",
     "123dead"},
    {"GeneratorKeepsLocals",
     "function g() { local a = 10; while (true) { yield a; a++; } } local x = g(); resume x; resume x; print(resume x)",
     "12"},
    {"GeneratorOuterSurvivesYield",
     "function g() { local x = 1; local f = @() x; yield f(); x = 2; yield f(); } foreach (v in g()) print(v)", "12"},
    {"GeneratorTryCatch",
     "function g() { try { yield 1; throw \"e\"; } catch (e) { yield e; } } foreach (v in g()) print(v)", "1e"},
    {"ThreadSuspendWakeup",
     "local t = newthread(function(a) { local b = suspend(a + 1); return b * 2; }); print(t.call(1) + t.getstatus()); "
     "print(t.wakeup(5) + t.getstatus())",
     "2suspended10idle"},
    {"ThreadLoop",
     "local t = newthread(function() { for (local i = 0; ; i++) suspend(i); }); t.call(); t.wakeup(); "
     "print(t.wakeup())",
     "2"},
    {"ThreadWakeupThrow",
     "local t = newthread(function() { try { suspend(1); } catch (e) { return \"got \" + e; } }); t.call(); "
     "print(t.wakeupthrow(\"x\"))",
     "got x"},
};
// Registered under the GeneratorsAndThreads prefix.
INSTANTIATE_TEST_SUITE_P(GeneratorsAndThreads, SqObjectTest, ::testing::ValuesIn(kGeneratorsAndThreads), tSqCaseName());

// WeakRefFollowsTarget turns null once the last strong reference is dropped. CollectCycles builds
// two tables that refer to each other and checks only that collectgarbage reports at least those
// 2. The result of resurrectunreachable for the self-referring array is checked only by type.
const tSqCase kWeakRefsAndMemory[] = {
    {"WeakRefFollowsTarget", "local t = {a = 1}; local w = t.weakref(); print(w.ref().a); t = null; print(w.ref())",
     "1null"},
    {"WeakRefOfNumberIsNumber", "print((5).weakref())", "5"},
    {"CollectCycles", "local a = {}, b = {}; a.b <- b; b.a <- a; a = b = null; print(collectgarbage() >= 2)", "true"},
    {"ResurrectUnreachable", "local a = []; a.append(a); a = null; print(typeof resurrectunreachable())", "array"},
};
// Registered under the WeakRefsAndMemory prefix.
INSTANTIATE_TEST_SUITE_P(WeakRefsAndMemory, SqObjectTest, ::testing::ValuesIn(kWeakRefsAndMemory), tSqCaseName());

// In StringConversions, 42 + 255 + 2.5 adds up to 299.5 because all three are numbers. In
// StringSliceFind, slice(6) is "world", slice(-5, -3) is "wo", the first "o" is at 4 and the next
// from 5 is at 7, and a missing text gives null. ArrayStack goes to [1,2,3], then [0,1,2,3]; pop
// gives 3, top 2 and remove(0) 0, leaving length 2. ArraySortReverse prints 1 + 3*10 = 31, then 3
// after the descending sort, then 1 after reversing.
const tSqCase kDefaultDelegates[] = {
    {"Number",
     "print((3).tofloat() + \" \" + (3.7).tointeger() + \" \" + (65).tochar() + \" \" + (1.5).tostring() + "
     "true.tointeger())",
     "3 3 A 1.51"},
    {"StringConversions", "print(\"42\".tointeger() + \"ff\".tointeger(16) + \"2.5\".tofloat())", "299.5"},
    {"StringSliceFind",
     "local s = \"hello world\"; print(s.slice(6) + s.slice(-5, -3) + s.find(\"o\") + s.find(\"o\", 5) + "
     "s.find(\"zz\"))",
     "worldwo47null"},
    {"StringCase", "print(\"AbC\".tolower() + \"AbC\".toupper() + \"abc\".len())", "abcABC3"},
    {"TableFunctions",
     "local t = {a = 1}; t.rawset(\"b\", 2); print(t.len() + \" \" + t.rawget(\"b\") + \" \" + t.rawdelete(\"a\") + \" "
     "\" + t.keys()[0] + t.values()[0])",
     "2 2 1 b2"},
    {"TableFilterClear", "local t = {a = 1, b = 2}; print(t.filter(@(k, v) v > 1).len() + \" \" + t.clear().len())",
     "1 0"},
    {"ArrayStack",
     "local a = [1]; a.append(2).push(3); a.insert(0, 0); print(a.pop() + \" \" + a.top() + \" \" + a.remove(0) + \" "
     "\" + a.len())",
     "3 2 0 2"},
    {"ArraySortReverse",
     "local a = [3, 1, 2]; a.sort(); print(a[0] + a[2] * 10); a.sort(@(x, y) y <=> x); print(a[0]); a.reverse(); "
     "print(a[0])",
     "3131"},
    {"ArrayFunctional",
     "local a = [1, 2, 3]; print(a.map(@(v) v * 2)[2] + \" \" + a.reduce(@(p, c) p + c) + \" \" + a.filter(@(i, v) v "
     "!= 2).len() + \" \" + a.find(3))",
     "6 6 2 2"},
    {"ArrayMapNative", "print([1, \"a\"].map(type)[1])", "string"},
    {"ArrayApplyExtendSlice",
     "local a = [1, 2]; a.apply(@(v) v + 1); a.extend([9]); print(a.slice(1).len() + \" \" + a[0] + a[2])", "2 29"},
    {"ArrayResizeClear", "local a = []; a.resize(3, 7); print(a[2] + \" \" + a.clear().len())", "7 0"},
    {"ArrayBuiltin", "local a = array(3, \"x\"); print(a.len() + a[1])", "3x"},
    {"FunctionPcall",
     "function f() { throw \"bad\"; } local ok = true; try { f.pcall(this); } catch (e) { ok = false; } print(ok)",
     "false"},
    {"ClassNewMember", "class A {} A.newmember(\"x\", 5); print(A().x)", "5"},
    {"Type", "print(type(1) + type(this))", "integertable"},
};
// Registered under the DefaultDelegates prefix. ArrayFunctional's filter callback takes index then
// value, so dropping the value 2 leaves 2 items, and find(3) returns the index 2.
INSTANTIATE_TEST_SUITE_P(DefaultDelegates, SqObjectTest, ::testing::ValuesIn(kDefaultDelegates), tSqCaseName());

// Integer keys counted up from 0 are stored apart from the others; none of that may show.
const tSqCase kTableKeys[] = {
    {"IntegerAndFloatKeysDiffer", "local t = {}; t[1] <- \"i\"; t[1.0] <- \"f\"; print(t[1] + t[1.0] + t.len())",
     "if2"},
    {"DeleteDuringForeach",
     "local t = {}; for (local i = 0; i < 10; i++) t[i] <- i; local s = 0; foreach (k, v in t) { delete t[k]; s += v; "
     "} "
     "print(s + \" \" + t.len())",
     "28 2"}, // each deletion may shrink the table and move keys behind the walk, as in the reference
    {"KeysInAnyOrder",
     "local t = {}; t[2] <- \"c\"; t[1] <- \"b\"; t[0] <- \"a\"; t[-1] <- \"z\"; t[3] <- \"d\"; local n = 0; "
     "foreach (k, v in t) n += k; print(t[0] + t[1] + t[2] + t[3] + t[-1] + \" \" + t.len() + \" \" + n)",
     "abcdz 5 5"},
    {"HoleRefilled",
     "local t = {}; for (local i = 0; i < 5; i++) t[i] <- i; delete t[2]; print((2 in t) + \" \" + t.len()); "
     "t[2] <- 9; print(\" \" + t[2] + \" \" + t.len())",
     "false 4 9 5"},
    {"CloneAndClear",
     "local t = {}; for (local i = 0; i < 6; i++) t[i] <- i * i; delete t[3]; local c = clone t; t.clear(); "
     "print(c.len() + \" \" + c[5] + \" \" + (3 in c) + \" \" + t.len()); t[0] <- 1; print(\" \" + t.len())",
     "5 25 false 0 1"},
    {"CyclesThroughIntegerKeysAreCollected",
     "local t = {}; for (local i = 0; i < 100; i++) t[i] <- [t]; local w = t.weakref(); t = null; collectgarbage(); "
     "print(w.ref())",
     "null"},
};
// KeysInAnyOrder sums the keys 2+1+0-1+3 = 5, a total that holds in any walk order. CloneAndClear
// stores the squares 0 to 25, deletes key 3 and keeps 5 entries in the clone, which clearing the
// original leaves untouched.
INSTANTIATE_TEST_SUITE_P(TableKeys, SqObjectTest, ::testing::ValuesIn(kTableKeys), tSqCaseName());

// Scripts that must stop with an error whose message contains the expected text.
class SqErrorTest : public ::testing::TestWithParam<tSqCase>
{
};

// Unlike the tables above, success here means the run fails and its message contains m_expected as
// a substring, so messages may carry extra context around the expected text.
TEST_P(SqErrorTest, StopsWithError)
{
    tSqRunResult r = RunSqSnippet(GetParam().m_code);
    EXPECT_FALSE(r.m_ok);
    // The full error text is printed on mismatch; CompileErrorHasPosition relies on the substring
    // including the "(1:11)" position suffix.
    EXPECT_NE(r.m_error.find(GetParam().m_expected), std::string::npos) << r.m_error;
}

// Several cases reach stack overflow by different routes: plain script recursion, recursion
// through the native map, through new threads, and through a _get that indexes this again.
// StringTooLong doubles a string until refused. DeepExpressionNesting nests parentheses until
// rejected. ObjectEmptiedByCollectorWhileSorted clears the array and collects inside the sort
// comparator, then requires the call through the weak reference to end in an index error.
const tSqCase kErrors[] = {
    {"MissingGlobal", "print(nothere)", "the index 'nothere' does not exist"},
    {"AssignUndeclaredGlobal", "undeclared = 1", "the index 'undeclared' does not exist"},
    {"DivisionByZero", "print(1 / 0)", "division by zero"},
    {"ModuloByZero", "print(1 % 0)", "modulo by zero"},
    {"ModuloOfALocalByZero", "local a = 5; print(a % 0)", "modulo by zero"},
    {"CompareInstanceWithConstant", "class V {} local x = V(); if (x < 5) print(1)",
     "comparison between 'instance' and '5'"},
    {"CallNull", "local f = null; f()", "attempt to call 'null'"},
    {"IterateInstanceWithoutNexti", "class A { x = 1; } foreach (k, v in A()) print(k)", "_nexti failed"},
    {"ArithOnTable", "print({} - 1)", "arith op"},
    {"ArrayOutOfRange", "local a = [1]; print(a[5])", "the index '5' does not exist"},
    {"WrongArgumentCount", "function f(a, b) {} f(1)", "wrong number of parameters"},
    {"StackOverflow", "function f(n) { return f(n + 1) + 1; } f(0)", "stack overflow"},
    {"NativeStackOverflow", "function f(x) { return [1].map(f); } f(0)", "stack overflow"},
    {"RecursionThroughThreads", "function f() { newthread(f).call(); } f()", "stack overflow"},
    {"RecursionThroughMetamethods", "class A { function _get(k) { return this[k + \"x\"]; } } print(A().a)",
     "stack overflow"},
    {"Assert", "assert(1 == 2, \"custom\")", "custom"},
    {"AssertDefault", "assert(false)", "assertion failed"},
    {"ThrowString", "throw \"thrown\"", "thrown"},
    {"ClassLockedAfterInstance", "class A {} A(); A.x <- 1", "already been instantiated"},
    {"NewSlotOnInstance", "class A {} local a = A(); a.y <- 1", "do not support the new slot"},
    {"InheritFromNonClass", "local t = {}; class B extends t {}", "trying to inherit from a table"},
    {"SuspendMainThread", "suspend(1)", "cannot suspend"},
    {"SuspendThroughNative", "local t = newthread(function() { [1].map(@(v) suspend(v)); }); t.call()",
     "cannot suspend"},
    {"ResumeDeadGenerator", "local g = (function() { yield 1; })(); resume g; resume g; resume g",
     "resuming dead generator"},
    {"CompileErrorHasPosition", "local a = ;", "expression expected (1:11)"},
    {"CompileUnfinishedString", "print(\"abc", "unfinished string"},
    {"CompileBadBreak", "break", "'break' has to be in a loop block"},
    {"CompileBadAssign", "1 = 2", "can't assign expression"},
    {"DeepExpressionNesting",
     "local a = "
     "((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
     "((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
     "((((((((((((1",
     "nested too deeply"},
    {"NullIndex", "local t = {}; t[null] <- 1", "null cannot be used as index"},
    {"StringTooLong", "local s = \"x\"; while (true) s += s;", "string too long"},
    {"ObjectEmptiedByCollectorWhileSorted",
     "class A { static self = null; function f() { return 1; } } A.self <- A; local w = A.weakref(); local arr = [1, "
     "2, "
     "A]; "
     "A = null; arr.sort(function(p, q) { arr.clear(); collectgarbage(); return w.ref().f(); });",
     "the index 'f' does not exist"},
    {"CompareIncompatible", "print(1 < \"a\")", "comparison between"},
};
// Registered under the Errors prefix with SqErrorTest, so these cases never run through the
// output-checking test.
INSTANTIATE_TEST_SUITE_P(Errors, SqErrorTest, ::testing::ValuesIn(kErrors), tSqCaseName());
} // namespace
