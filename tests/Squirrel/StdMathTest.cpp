// The math library as scripts see it: each function on typical and edge values, the constants,
// and rand/srand.
#include "StdTestVM.h"

namespace
{
// Rows for StdScriptOutputTest. abs(-2.7) prints 2, dropping the fraction. abs of the most
// negative 64-bit integer returns it unchanged, because its positive counterpart does not fit.
// floor gives a float even for integer input. asin(1) * 2 and atan(1) * 4 both print pi. Calling
// srand with the same seed repeats the same rand sequence.
const tStdScriptCase kMathCases[] = {
    {"Abs", R"(print(abs(-5) + " " + abs(7) + " " + abs(-2.7)))", "5 7 2"},
    {"AbsMostNegative", R"(print(abs(-9223372036854775807 - 1)))", "-9223372036854775808"},
    {"Fabs", R"(print(format("%.2f", fabs(-2.5))))", "2.50"},
    {"Sqrt", R"(print(format("%.3f", sqrt(16))))", "4.000"},
    {"Pow", R"(print(format("%.1f", pow(2, 10))))", "1024.0"},
    {"FloorCeil", R"(print(format("%.1f %.1f %.1f", floor(-1.5), ceil(1.2), floor(3))))", "-2.0 2.0 3.0"},
    {"FloorGivesFloat", R"(print(typeof floor(1.5)))", "float"},
    {"Logs", R"(print(format("%.3f %.3f %.3f", log(1), log10(1000), exp(0))))", "0.000 3.000 1.000"},
    {"Trigonometry", R"(print(format("%.3f %.3f %.3f", sin(0), cos(0), tan(0))))", "0.000 1.000 0.000"},
    {"InverseTrigonometry", R"(print(format("%.4f %.4f %.4f", asin(1) * 2, acos(1), atan(1) * 4)))",
     "3.1416 0.0000 3.1416"},
    {"Atan2", R"(print(format("%.4f %.4f", atan2(1, 0), atan2(0, -1))))", "1.5708 3.1416"},
    {"Pi", R"(print(format("%.5f", PI)))", "3.14159"},
    {"RandMax", R"(print(RAND_MAX))", "2147483647"},
    {"RandInRange",
     R"(local ok = true; for (local i = 0; i < 1000; i++) { local r = rand(); if (r < 0 || r > RAND_MAX) ok = false; }
                      print(ok ? "ok" : "bad"))",
     "ok"},
    {"SrandRepeats",
     R"(srand(7); local a = rand(); local b = rand(); srand(7); print(a == rand() && b == rand() ? "same" : "differs"))",
     "same"},
};

// sqrt rejects a string argument, and pow fails when given only one argument.
const tStdScriptCase kMathErrors[] = {
    {"StringArgument", R"(sqrt("x"))", "parameter 1 has an invalid type 'string'"},
    {"MissingArgument", R"(pow(2))", "wrong number of parameters"},
};

// Both suites take their test names from each row's name.
INSTANTIATE_TEST_SUITE_P(StdMath, StdScriptOutputTest, testing::ValuesIn(kMathCases), GetStdScriptCaseName);
INSTANTIATE_TEST_SUITE_P(StdMath, StdScriptErrorTest, testing::ValuesIn(kMathErrors), GetStdScriptCaseName);
} // namespace
