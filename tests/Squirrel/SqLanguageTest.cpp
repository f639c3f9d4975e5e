// Conformance of the language core: lexical forms, expressions, statements and functions. Each
// snippet's printed output must match exactly.
#include "SqScriptRunner.h"

#include <gtest/gtest.h>

namespace
{
// Parameterized over tSqCase, so every table below feeds the same single test body; the fixture
// holds no state of its own, and each case starts from a fresh RunSqSnippet call.
class SqLanguageTest : public ::testing::TestWithParam<tSqCase>
{
};

// Both checks are EXPECT rather than ASSERT, so a snippet that fails still has its partial output
// compared, and the failure shows the runner's error text beside the mismatch.
TEST_P(SqLanguageTest, PrintsExpectedOutput)
{
    tSqRunResult r = RunSqSnippet(GetParam().m_code);
    EXPECT_TRUE(r.m_ok) << r.m_error;
    // The comparison is exact, and the expected strings show that successive print calls are
    // joined with nothing between them: While prints 0, 1 and 2 as "012".
    EXPECT_EQ(r.m_output, GetParam().m_expected);
}

// Each entry is name, script and expected output. The octal case works as 7*64 + 5*8 + 3 = 491,
// 'a' is the integer 97, and LineAndFile shows that the runner compiles every snippet under the
// source name "snippet".
const tSqCase kLexical[] = {
    {"DecimalHexOctalChar", "print(34 + \" \" + 0xFF + \" \" + 0753 + \" \" + 'a')", "34 255 491 97"},
    {"Floats", "print(1.52 + \" \" + 1.e2 + \" \" + 1.e-2 + \" \" + 2.5e3)", "1.52 100 0.01 2500"},
    {"HexIs64Bit", "print(0x7FFFFFFFFFFFFFFF)", "9223372036854775807"},
    {"StringEscapes", "print(\"a\\tb\\x41\\\\\\\"\")", "a\tbA\\\""},
    {"VerbatimString", "print(@\"a\"\"b\nc\\n\")", "a\"b\nc\\n"},
    {"Comments", "/* block\n comment */ print(1) // line\n# hash\nprint(2)", "12"},
    {"LineAndFile", "print(__LINE__ + __FILE__)", "1snippet"},
    {"NewlineEndsStatement", "local a = 1\nlocal b = 2\nprint(a + b)", "3"},
};
// tSqCaseName builds each test name from the case's name field, so names within one table must be
// unique or googletest refuses the duplicates; the Lexical prefix keeps them apart from the other
// tables.
INSTANTIATE_TEST_SUITE_P(Lexical, SqLanguageTest, ::testing::ValuesIn(kLexical), tSqCaseName());

// Integer division and modulo truncate toward zero, so -7 / 2 is -3. The >>> operator shifts
// without sign, so 64 one-bits moved 60 places leave 15. The single-precision case holds because
// 2^24 + 1 rounds to 2^24. CompoundAssign traces 10, 15, 14, 28, 7 and finally 3.
const tSqCase kExpressions[] = {
    {"IntegerArithmetic", "print(7 / 2 + \" \" + 7 % 3 + \" \" + -7 / 2 + \" \" + (2 * 3 - 1))", "3 1 -3 5"},
    {"FloatArithmetic", "print(7.0 / 2 + \" \" + 0.5 * 3)", "3.5 1.5"},
    {"FloatsAreSinglePrecision", "print(16777217.0 == 16777216.0)", "true"},
    {"IntegerOverflowWraps", "print(0x7FFFFFFFFFFFFFFF + 1 == -0x7FFFFFFFFFFFFFFF - 1)", "true"},
    {"Bitwise",
     "print((6 & 3) + \" \" + (6 | 3) + \" \" + (6 ^ 3) + \" \" + ~0 + \" \" + (1 << 4) + \" \" + (-16 >> 2) + \" \" + "
     "(-1 >>> 60))",
     "2 7 5 -1 16 -4 15"},
    {"Comparison",
     "print((1 < 2) + \" \" + (2 <= 1) + \" \" + (\"a\" < \"b\") + \" \" + (1 == 1.0) + \" \" + (3 <=> 2))",
     "true false true true 1"},
    {"Logical", "print((null || \"x\") + \" \" + (0 && 1) + \" \" + !0)", "x 0 true"},
    {"Ternary", "local a = 5; print(a > 3 ? \"big\" : \"small\")", "big"},
    {"StringConcat", "print(\"a\" + 1 + 2.5 + null + true)", "a12.5nulltrue"},
    {"CompoundAssign", "local a = 10; a += 5; a -= 1; a *= 2; a /= 4; a %= 4; print(a)", "3"},
    {"CompoundAssignValue", "local a = 1.5; local b = (a *= 2); local s = \"x\"; s += 1; print(b + s + (a -= 1))",
     "3x12"},
    {"IncDec",
     "local a = 1; local b = a++; local c = ++a; print(a + \" \" + b + \" \" + c + \" \" + a-- + \" \" + --a)",
     "3 1 3 3 1"},
    {"FieldIncDec", "local t = {n = 1}; t.n++; ++t[\"n\"]; print(t.n)", "3"},
    {"GlobalIncDec", "g <- 1; g++; ++g; g += 2; print(g)", "5"},
    {"TypeOf",
     "print(typeof 1 + typeof 1.0 + typeof \"\" + typeof null + typeof [] + typeof {} + typeof print + typeof true)",
     "integerfloatstringnullarraytablefunctionbool"},
    {"InOperator", "local t = {a = 1}; print((\"a\" in t) + \" \" + (\"b\" in t) + \" \" + (1 in [5, 6]))",
     "true false true"},
    {"Delete", "local t = {a = 1, b = 2}; print(delete t.a); print(t.len())", "11"},
    {"Clone", "local a = {x = [1]}; local b = clone a; b.x = 2; print(a.x.len() + \" \" + b.x)", "1 2"},
    {"NewSlotGlobal", "x <- 5; ::y <- x * 2; print(::y)", "10"},
    {"ArrayAndTableLiterals",
     "local t = {a = 1, [\"b\"] = 2, \"c\": 3, function f() { return 4; }}; print(t.a + t.b + t.c + t.f() + [1, 2, "
     "3][2])",
     "13"},
    {"StringIndex", "print(\"abc\"[1])", "98"},
};
// Registered under the Expressions prefix, with the same shared test body.
INSTANTIATE_TEST_SUITE_P(Expressions, SqLanguageTest, ::testing::ValuesIn(kExpressions), tSqCaseName());

// SwitchFallthrough enters at case 2, falls into case 3 and stops at its break, giving "23";
// DoWhile runs its body once although the test is false. In LoopsTestedAgainstConstants, n is
// 0+1+2+4 = 7, k steps 10, 7, 4, 1, -2, s sums 0 through 6 to 21, and f stops at 2.0, which prints
// as "2".
const tSqCase kStatements[] = {
    {"IfElse", "if (0) print(\"a\"); else if (1) print(\"b\"); else print(\"c\");", "b"},
    {"While", "local i = 0; while (i < 3) { print(i); i++; }", "012"},
    {"DoWhile", "local i = 5; do { print(i); } while (i < 3)", "5"},
    {"For", "for (local i = 0; i < 3; i++) print(i);", "012"},
    {"ForBreakContinue", "for (local i = 0; i < 10; i++) { if (i == 5) break; if (i % 2) continue; print(i); }", "024"},
    {"ForeachArray", "foreach (i, v in [\"a\", \"b\"]) print(i + v);", "0a1b"},
    {"ForeachTableSum", "local s = 0; foreach (k, v in {a = 1, b = 2, c = 3}) s += v; print(s)", "6"},
    {"ForeachString", "foreach (c in \"hi\") print(c);", "104105"},
    {"SwitchFallthrough",
     "switch (2) { case 1: print(1); case 2: print(2); case 3: print(3); break; default: print(0); }", "23"},
    {"SwitchDefault", "switch (\"z\") { case \"a\": print(1); break; default: print(\"d\"); }", "d"},
    {"TryCatchThrowValue", "try { throw {code = 7}; } catch (e) { print(e.code); }", "7"},
    {"TryCatchRuntimeError", "try { local a = null; a.x = 1; } catch (e) { print(\"caught\"); }", "caught"},
    {"NestedTry", "try { try { throw 1; } catch (e) { throw e + 1; } } catch (e) { print(e); }", "2"},
    {"BreakOutOfTry", "while (true) { try { break; } catch (e) {} } print(\"out\")", "out"},
    {"Const", "const C = 3; const S = \"s\"; print(C + S)", "3s"},
    // the implicit counter numbers only the members without a value
    {"Enum", "enum E { A, B = 5, C } print(E.A + \" \" + E.B + \" \" + E.C)", "0 5 1"},
    {"LocalScopes", "local a = 1; { local a = 2; print(a); } print(a)", "21"},
    {"TestsOfALocalAgainstAConstant",
     "local f = 1.5, s = \"b\", n = null, big = 4000000000; if (f < 2) print(\"a\"); if (f >= 1.5) print(\"b\"); "
     "if (s < \"c\") print(\"c\"); if (s == \"b\") print(\"d\"); if (n == null) print(\"e\");"
     "if (f != 1.5) print(\"x\"); if (big > 3000000000) print(\"f\"); if (big <= 3000000000) print(\"y\");",
     "abcdef"},
    {"LoopsTestedAgainstConstants",
     "local n = 0; for (local i = 0; i < 5; i++) { if (i == 3) continue; n += i; } local j = 0; "
     "while (j < 4) { j++; if (j == 10) break; } local k = 10; while (k > 0) k -= 3; "
     "for (local i = 0; i < 0; i++) print(\"never\"); local s = 0; for (local i = 0; i < 10; i++) { if (i > 6) break; "
     "s += i; } local f = 0.0; while (f < 2) f += 0.5; local w = 0; while (w != 3) w++; "
     "print(n + \" \" + j + \" \" + k + \" \" + s + \" \" + f + \" \" + w)",
     "7 4 -2 21 2 3"},
    {"LoopCounterTurnsFloat", "local k = 0; for (local i = 0; i < 3; i += 0.5) k++; print(k)", "6"},
    {"ArithmeticWithAConstant",
     "local a = 7, b = -7, c = 7.5; print(a % 3 + \" \" + b % 3 + \" \" + b / 2 + \" \" + c % 2 + \" \" + a * 3 + "
     "\" \" + c / 2 + \" \" + a % -3 + \" \" + a / -2 + \" \" + (0x4000000000000000 * 4))",
     "1 -1 -3 1.5 21 3.75 1 -3 0"},
};
// In ArithmeticWithAConstant, 0x4000000000000000 is 2^62, so multiplying by 4 overflows 64 bits
// and wraps to 0. Remainders take the dividend's sign: -7 % 3 is -1 and 7 % -3 is 1.
INSTANTIATE_TEST_SUITE_P(Statements, SqLanguageTest, ::testing::ValuesIn(kStatements), tSqCaseName());

// DefaultParams gives 1+2+3 = 6, 1+1+3 = 5 and 3. Varargs adds 1+2+3 and vargv's length 2 for 8.
// The local f in LocalFunctionCallsGlobalOfItsName returns 4 plus the global f's 100. GetInfos
// prints "f31" because parameters counts this as well as a and b, and the first default is 1.
const tSqCase kFunctions[] = {
    {"Recursion", "function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); } print(fib(15))", "610"},
    {"DefaultParams",
     "function f(a, b = 2, c = 3) { return a + b + c; } print(f(1) + \" \" + f(1, 1) + \" \" + f(1, 1, 1))", "6 5 3"},
    {"Varargs",
     "function f(a, ...) { local s = a; foreach (v in vargv) s += v; return s + vargv.len(); } print(f(1, 2, 3))", "8"},
    {"Closures", "function mk() { local n = 0; return function() { return ++n; }; } local f = mk(); f(); print(f())",
     "2"},
    {"SharedOuter", "local n = 0; local inc = function() { n++; }; local get = @() n; inc(); inc(); print(get())", "2"},
    {"OuterClosedPerIteration",
     "local fs = []; for (local i = 0; i < 3; i++) { local j = i; fs.append(@() j); } print(fs[0]() + fs[2]())", "2"},
    {"Lambda", "local sq = @(x) x * x; print(sq(7))", "49"},
    {"ThisFromTableCall", "local t = {v = 3, function get() { return v; }}; print(t.get())", "3"},
    {"BindEnv", "local env = {v = 9}; local f = function() { return this.v; }.bindenv(env); print(f())", "9"},
    {"CallAndAcall",
     "function f(a, b) { return this.k + a + b; } print(f.call({k = 1}, 2, 3) + f.acall([{k = 0}, 1, 1]))", "8"},
    {"Rawcall", "function f(a) { return this.k + a; } print(rawcall(f, {k = 1}, 1))", "2"},
    // inside its own body a local function's name still means the global
    {"LocalFunctionCallsGlobalOfItsName",
     "function f(n) { return 100; } local function f(n) { return n ? n + f(n - 1) : 0; } print(f(4))", "104"},
    {"NamespacedFunction", "T <- {}; function T::f() { return 5; } print(T.f())", "5"},
    {"Callee", "function f() { return callee() == f; } print(f())", "true"},
    {"GetInfos", "function f(a, b = 1) {} local i = f.getinfos(); print(i.name + i.parameters.len() + i.defparams[0])",
     "f31"},
    {"CompileString", "local f = compilestring(\"return 6 * 7\"); print(f())", "42"},
    {"PostCallInitializer", "class P { x = 0; y = 0; } local p = P() { x = 1, y = 2 }; print(p.x + p.y)", "3"},
    {"BaseExpressionCall", "class A { v = 4; } function getA() { return A; } class B extends getA() { } print(B().v)",
     "4"},
};
// OuterClosedPerIteration sums fs[0]() = 0 and fs[2]() = 2, showing that each iteration's j is
// captured separately. CallAndAcall adds 1+2+3 = 6 and 0+1+1 = 2.
INSTANTIATE_TEST_SUITE_P(Functions, SqLanguageTest, ::testing::ValuesIn(kFunctions), tSqCaseName());
} // namespace
