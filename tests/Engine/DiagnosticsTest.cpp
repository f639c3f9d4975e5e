// Assertions, the last-error text and the small string helpers.
#include "Engine/Diagnostics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Engine/Context.h"
#include "Engine/UnlimitedStream.h"

using namespace Tarnwell3D;

namespace
{

TEST(DiagnosticsTest, SetErrorKeeps1023Characters)
{
    // SetError formats like printf into g_szError. A 3000-character message is cut to 1023
    // characters plus the terminating zero.
    SetError("%s %d", "failed", 7);
    EXPECT_STREQ(g_szError, "failed 7");
    std::string big(3000, 'e');
    SetError("%s", big.c_str());
    EXPECT_EQ(strlen(g_szError), 1023u);
}

TEST(DiagnosticsTest, AssertionsReportOnlyWhileSwitchedOnAndNeverStop)
{
    Context context;
    // The console goes to a temporary file, and the file log goes to a memory stream with no
    // timestamp. The log is then reset and a marker byte written, so only output from the
    // assertions follows the marker.
    FILE* console = tmpfile();
    context.SetConsole(console);
    context.GetFileLog().SetTimestampFormat("");
    Strong<CUnlimitedStream> log = Strong<CUnlimitedStream>::Adopt(new CUnlimitedStream());
    context.GetFileLog().StartLogging(log);
    log->Reset();
    log->Write("#", 1);

    bool asserts = g_bAsserts;
    // With g_bAsserts off, GASSERT still returns the condition's value but logs nothing, so the
    // log stays at the single marker byte.
    g_bAsserts = false;
    int value = 1;
    EXPECT_FALSE(GASSERT(value == 2));
    EXPECT_EQ(log->GetLength(), 1);
    g_bAsserts = true;
    // With asserts on, a true condition logs nothing. A false one is logged and returns false, and
    // the test carries on.
    EXPECT_TRUE(GASSERT(value == 1));
    EXPECT_FALSE(GASSERT(value == 2));
    g_bAsserts = asserts;

    std::string text(reinterpret_cast<const char*>(log->GetData()) + 1, log->GetLength() - 1);
    // The report names this source file and the function GoogleTest generates, TestBody, then a
    // line number that is not pinned. The expression follows, ending in a carriage return and a
    // newline.
    std::string expected =
        std::string("[ERROR]   Assertion failed!\n\nFile: ") + __FILE__ + "\nFunction: TestBody\nLine: ";
    EXPECT_EQ(text.substr(0, expected.size()), expected);
    EXPECT_NE(text.find("\n\nExpression: value == 2\r\n"), std::string::npos);
    context.GetFileLog().StopLogging();
    fclose(console);
}

struct BooleanCase
{
    const char* name;
    const char* text;
    bool ok;
    bool value;
};

// GoogleTest prints the case by its name, not its bytes.
void PrintTo(const BooleanCase& c, std::ostream* os)
{
    *os << c.name;
}

const BooleanCase kBooleans[] = {
    {"True", "true", true, true},
    {"One", "1", true, true},
    {"False", "false", true, false},
    {"Zero", "0", true, false},
};

// Parsing is exact: only lower-case true and false and the digits 1 and 0 are accepted. Anything
// else fails, including a trailing blank and a null pointer.
const BooleanCase kBadBooleans[] = {
    {"Yes", "yes", false, false}, {"Capitalised", "True", false, false}, {"Empty", "", false, false},
    {"Two", "2", false, false},   {"TrailingBlank", "1 ", false, false}, {"Null", nullptr, false, false},
};

class ToBooleanTest : public testing::TestWithParam<BooleanCase>
{
};

TEST_P(ToBooleanTest, ParsesOrLeavesTheOutputAlone)
{
    const BooleanCase& c = GetParam();
    // Both starting values are tried, so a failed parse must leave the output as it was rather
    // than set a fixed value.
    for (bool initial : {true, false})
    {
        bool out = initial;
        EXPECT_EQ(StringManager::ToBoolean(c.text, &out), c.ok);
        EXPECT_EQ(out, c.ok ? c.value : initial);
    }
}

auto NameOf = [](const testing::TestParamInfo<BooleanCase>& info) { return std::string(info.param.name); };
INSTANTIATE_TEST_SUITE_P(Good, ToBooleanTest, testing::ValuesIn(kBooleans), NameOf);
INSTANTIATE_TEST_SUITE_P(Bad, ToBooleanTest, testing::ValuesIn(kBadBooleans), NameOf);

TEST(StringManagerTest, StrlcpyCutsTerminatesAndReturnsTheSourceLength)
{
    char buffer[4] = {'x', 'x', 'x', 'x'};
    // At most size minus 1 bytes are copied and then a zero is written. The return value is the
    // full source length, so 6 against a 4-byte buffer shows the cut.
    EXPECT_EQ(_strlcpy(buffer, "abcdef", sizeof(buffer)), 6u);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(_strlcpy(buffer, "ab", sizeof(buffer)), 2u);
    EXPECT_STREQ(buffer, "ab");
    buffer[0] = 'y';
    // With size 0 nothing is written and the buffer keeps its 'y', yet the source length is still
    // returned.
    EXPECT_EQ(_strlcpy(buffer, "abc", 0), 3u);
    EXPECT_EQ(buffer[0], 'y');
    // GFree is called with null and must simply return.
    GFree(nullptr);
}

} // namespace
