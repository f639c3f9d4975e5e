// The string library as scripts see it: format, printf, strip, lstrip, rstrip, split, escape,
// startswith and endswith, and the sqstd_format C entry point.
#include "StdTestVM.h"

#include "Squirrel/sqstdstring.h"

namespace
{
// Rows for StdScriptOutputTest. %d truncates 2.9 to 2. %x on 0x123456789 prints more than 32 bits.
// Extra arguments are ignored. split keeps the empty piece between ";;" unless its third argument
// is true. ",a," gives [][a], with no trailing empty piece, and "" gives no pieces. escape writes
// tab and newline as \x plus two hex digits and puts a backslash before quotes and backslashes. A
// longer prefix never matches, and an empty one always does.
const tStdScriptCase kStringCases[] = {
    {"FormatReferenceExample", R"(print(format("%s %d 0x%02X\n", "this is a test :", 123, 10));)",
     "this is a test : 123 0x0A\n"},
    {"FormatFloat", R"(print(format("%.2f|%5.1f", 3.14159, 2)))", "3.14|  2.0"},
    {"FormatFloatAsInteger", R"(print(format("%d", 2.9)))", "2"},
    {"FormatLargeInteger", R"(print(format("%d %x", 0x7fffffffffffffff, 0x123456789)))",
     "9223372036854775807 123456789"},
    {"FormatPercentAndText", R"(print(format("100%% of %s", "it")))", "100% of it"},
    {"FormatStringPadding", R"(print(format("[%-4s|%4s|%.1s]", "ab", "cd", "ef")))", "[ab  |  cd|e]"},
    {"FormatExtraArgumentsIgnored", R"(print(format("%d", 1, 2, 3)))", "1"},
    {"Printf", R"(printf("%d-%s", 7, "x");)", "7-x"},
    {"Strip", R"(print("[" + strip(" \t a b \n ") + "]"))", "[a b]"},
    {"StripOnlySpace", R"(print("[" + strip("  \t ") + "]"))", "[]"},
    {"LeftStrip", R"(print("[" + lstrip("  a  ") + "]"))", "[a  ]"},
    {"RightStrip", R"(print("[" + rstrip("  a  ") + "]"))", "[  a]"},
    {"SplitReferenceExample",
     R"(local out = ""; foreach (s in split("1.2-3;;4/5", ".-/;")) out += "[" + s + "]"; print(out);)",
     "[1][2][3][][4][5]"},
    {"SplitSkipEmpty",
     R"(local out = ""; foreach (s in split("1.2-3;;4/5", ".-/;", true)) out += "[" + s + "]"; print(out);)",
     "[1][2][3][4][5]"},
    {"SplitEdges", R"(local out = ""; foreach (s in split(",a,", ",")) out += "[" + s + "]"; print(out);)", "[][a]"},
    {"SplitEmptyString", R"(print(split("", ",").len() + " " + split("", ",", true).len()))", "0 0"},
    {"Escape", R"(print(escape("a\tb\"c\\d\n\x01'")))", R"(a\x09b\"c\\d\x0a\x01\')"},
    {"EscapeKeepsPlainText", R"(print(escape("plain text 123")))", "plain text 123"},
    {"StartsWith",
     R"(print((startswith("hello", "he") ? "y" : "n") + (startswith("he", "hello") ? "y" : "n") +
              (startswith("hello", "") ? "y" : "n")))",
     "yny"},
    {"EndsWith",
     R"(print((endswith("hello", "lo") ? "y" : "n") + (endswith("lo", "hello") ? "y" : "n") +
              (endswith("hello", "he") ? "y" : "n")))",
     "ynn"},
};

// Rows for StdScriptErrorTest. A * width and the %n conversion count as invalid formats, and a
// four-digit width is rejected as too long. Each conversion checks its argument's type: an integer
// for %d, a string for %s and a float for %f.
const tStdScriptCase kStringErrors[] = {
    {"SplitNoSeparators", R"(split("a,b", ""))", "empty separators string"},
    {"FormatMissingArgument", R"(format("%d %d", 1))", "not enough parameters for the given format string"},
    {"FormatStringForInteger", R"(format("%d", "x"))", "integer expected for the specified format"},
    {"FormatNumberForString", R"(format("%s", 1))", "string expected for the specified format"},
    {"FormatTableForFloat", R"(format("%f", {}))", "float expected for the specified format"},
    {"FormatStar", R"(format("%*d", 1, 2))", "invalid format"},
    {"FormatUnknownConversion", R"(format("%n", 1))", "invalid format"},
    {"FormatWidthTooLong", R"(format("%1234d", 1))", "width format too long"},
    {"PrintfMissingArgument", R"(printf("%s"))", "not enough parameters"},
};

// Both suites take their test names from each row's name.
INSTANTIATE_TEST_SUITE_P(StdString, StdScriptOutputTest, testing::ValuesIn(kStringCases), GetStdScriptCaseName);
INSTANTIATE_TEST_SUITE_P(StdString, StdScriptErrorTest, testing::ValuesIn(kStringErrors), GetStdScriptCaseName);

TEST(StdStringApi, FormatFromNativeCode)
{
    CStdTestVM vm;
    HSQUIRRELVM v = vm.GetVM();
    sq_pushstring(v, "%s=%d", -1);
    sq_pushstring(v, "x", -1);
    sq_pushinteger(v, 5);
    SQInteger length = 0;
    SQChar* text = nullptr;
    // sqstd_format reads the format string at the given index and the arguments above it. With
    // "%s=%d", "x", 5 and index -3, the result is "x=5", length 3.
    ASSERT_TRUE(SQ_SUCCEEDED(sqstd_format(v, -3, &length, &text)));
    // The comparison uses the returned length rather than a terminator.
    EXPECT_EQ(std::string(text, size_t(length)), "x=5");
    // Removing the integer leaves the format string at -2 with only "x" above it.
    sq_pop(v, 1);
    EXPECT_TRUE(SQ_FAILED(sqstd_format(v, -2, &length, &text))); // now the %d has nothing to read
    // Clears the stack left by both format calls.
    sq_settop(v, 0);
}
} // namespace
