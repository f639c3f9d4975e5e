// The format engine without a VM: each directive against a small in-memory argument list, and the
// formats a script could use to read missing arguments or overrun a buffer.
#include "Squirrel/stdlib/Formatter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// An argument as a script would pass it: integers and floats convert into each other, strings
// into nothing else.
struct Value
{
    enum Kind
    {
        INTEGER,
        FLOAT,
        STRING
    } kind;
    int64_t integer = 0;
    double real = 0;
    std::string text;

    // The int overload lets a plain literal such as 42 pick INTEGER; with only int64_t and double
    // overloads, an int argument would be ambiguous between them.
    Value(int64_t i) : kind(INTEGER), integer(i) {}
    Value(int i) : kind(INTEGER), integer(i) {}
    Value(double d) : kind(FLOAT), real(d) {}
    Value(std::string s) : kind(STRING), text(std::move(s)) {}
    // A bare literal such as "abc" would otherwise need two user-defined conversions (to
    // std::string, then to Value), which a braced table entry cannot chain.
    Value(const char* s) : kind(STRING), text(s) {}
};

// Each getter fills its out value from the entry at index, whatever the kind, and reports through
// the return value whether that kind may be read that way.
class FakeArguments : public ISqFormatArguments
{
public:
    explicit FakeArguments(std::vector<Value> values) : m_Values(std::move(values)) {}
    size_t GetCount() const override { return m_Values.size(); }
    bool GetInteger(size_t index, int64_t& value) const override
    {
        const Value& v = m_Values.at(index);
        // A FLOAT truncates toward zero through the int64_t cast, so 3.9 gives 3 (FloatAsInteger).
        // A STRING leaves the default 0 but returns false.
        value = v.kind == Value::FLOAT ? int64_t(v.real) : v.integer;
        return v.kind != Value::STRING;
    }
    bool GetFloat(size_t index, double& value) const override
    {
        const Value& v = m_Values.at(index);
        // An INTEGER widens to double, so 2 becomes 2.0 and "%.1f" prints "2.0" (IntegerAsFloat).
        value = v.kind == Value::INTEGER ? double(v.integer) : v.real;
        return v.kind != Value::STRING;
    }
    bool GetString(size_t index, const char*& text, size_t& length) const override
    {
        const Value& v = m_Values.at(index);
        // The pointer aims into this object's own vector, so it stays valid only while the
        // FakeArguments lives. The explicit length carries embedded zeros, so "a\0b" arrives as 3
        // bytes.
        text = v.text.data();
        length = v.text.size();
        // Numbers still expose an empty text but return false; the NumberForString case expects
        // that to become "string expected for the specified format".
        return v.kind == Value::STRING;
    }

private:
    std::vector<Value> m_Values; // .at() turns a read past the end into a test failure
};

struct Case
{
    const char* name;
    std::string format;
    std::vector<Value> arguments;
    std::string expected; // the output, or the error for the bad cases
};

// GoogleTest prints the case by its name, not its bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// UnsignedOfNegative reads -1 as a 64-bit unsigned: 2^64 - 1 = 18446744073709551615. SixtyFourBit
// uses a value beyond 2^53, so a detour through double would change its digits. WidestField and
// LongestPrecision use 999, the largest width and precision accepted; the same directives with
// 1000 appear in kBadCases. WidestField pads the single digit with 998 spaces.
const Case kGoodCases[] = {
    {"Plain", "no directives", {}, "no directives"},
    {"Percent", "100%%", {}, "100%"},
    {"ReferenceExample", "%s %d 0x%02X\n", {"this is a test :", 123, 10}, "this is a test : 123 0x0A\n"},
    {"Integer", "%d|%i", {-42, 7}, "-42|7"},
    {"SixtyFourBit", "%d", {int64_t(-9007199254740993LL)}, "-9007199254740993"},
    {"FloatAsInteger", "%d", {3.9}, "3"},
    {"Width", "[%5d]", {42}, "[   42]"},
    {"LeftAlign", "[%-5d]", {42}, "[42   ]"},
    {"ZeroPad", "[%05d]", {-42}, "[-0042]"},
    {"PlusSpace", "%+d % d", {5, 5}, "+5  5"},
    {"Octal", "%o %#o", {8, 8}, "10 010"},
    {"Hex", "%x %X %#x", {255, 255, 255}, "ff FF 0xff"},
    {"UnsignedOfNegative", "%u", {-1}, "18446744073709551615"},
    {"Char", "%c%c", {72, 105}, "Hi"},
    {"CharZero", "a%cb", {0}, std::string("a\0b", 3)},
    {"Fixed", "%.2f", {3.14159}, "3.14"},
    {"IntegerAsFloat", "%.1f", {2}, "2.0"},
    {"Exponent", "%e %E", {1234.5, 0.5}, "1.234500e+03 5.000000E-01"},
    {"General", "%g %G", {0.0001, 1e20}, "0.0001 1E+20"},
    {"LongestPrecision", "%.999f", {1.0}, "1." + std::string(999, '0')},
    {"WidestField", "%999d", {1}, std::string(998, ' ') + "1"},
    {"String", "<%s>", {"abc"}, "<abc>"},
    {"StringWidth", "[%6s][%-6s]", {"ab", "ab"}, "[    ab][ab    ]"},
    {"StringPrecision", "%.2s", {"abcdef"}, "ab"},
    {"StringWithZero", "%s!", {std::string("a\0b", 3)}, std::string("a\0b!", 4)},
    {"ExtraArgumentsIgnored", "%d", {1, 2, 3}, "1"},
    {"RepeatedFlags", "%--5d|", {1}, "1    |"},
};

// Each expected string is compared whole against GetError(). MissingArgument has a second %d that
// asks for index 1 when only one value exists. Star, %p, %n and the length modifier are all
// rejected as "invalid format".
const Case kBadCases[] = {
    {"MissingArgument", "%d %d", {1}, "not enough parameters for the given format string"},
    {"NoArguments", "%s", {}, "not enough parameters for the given format string"},
    {"StringForInteger", "%d", {"x"}, "integer expected for the specified format"},
    {"StringForFloat", "%f", {"x"}, "float expected for the specified format"},
    {"NumberForString", "%s", {1}, "string expected for the specified format"},
    {"Star", "%*d", {5, 1}, "invalid format"},
    {"UnknownConversion", "%q", {1}, "invalid format"},
    {"NoConversion", "abc%", {1}, "invalid format"},
    {"PointerConversion", "%p", {1}, "invalid format"},
    {"WriteBackConversion", "%n", {1}, "invalid format"},
    {"LengthModifier", "%ld", {1}, "invalid format"},
    {"WidthTooLong", "%1000d", {1}, "width format too long"},
    {"PrecisionTooLong", "%.1000f", {1.0}, "precision format too long"},
};

class FormatTest : public testing::TestWithParam<Case>
{
};

TEST_P(FormatTest, ProducesText)
{
    const Case& c = GetParam();
    FakeArguments arguments(c.arguments);
    CSqFormatter formatter(arguments);
    std::string output;
    // The format goes in as pointer plus length, so zero bytes inside it are kept; on failure the
    // engine's message is printed with the assertion.
    ASSERT_TRUE(formatter.Format(c.format.data(), c.format.size(), output)) << formatter.GetError();
    EXPECT_EQ(output, c.expected);
}

class FormatBadTest : public testing::TestWithParam<Case>
{
};

TEST_P(FormatBadTest, FailsWithMessage)
{
    const Case& c = GetParam();
    FakeArguments arguments(c.arguments);
    CSqFormatter formatter(arguments);
    std::string output;
    // Only the failure and its message are checked here; what output holds after a failed Format
    // is left unchecked.
    EXPECT_FALSE(formatter.Format(c.format.data(), c.format.size(), output));
    EXPECT_EQ(formatter.GetError(), c.expected);
}

// Test names come from Case::name, so names must be unique within a table and usable as GoogleTest
// identifiers.
auto caseName = [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); };
INSTANTIATE_TEST_SUITE_P(Format, FormatTest, testing::ValuesIn(kGoodCases), caseName);
INSTANTIATE_TEST_SUITE_P(Format, FormatBadTest, testing::ValuesIn(kBadCases), caseName);

TEST(FormatEmbeddedZero, FormatTextMayHoldZeroBytes)
{
    FakeArguments arguments({1});
    CSqFormatter formatter(arguments);
    // Four bytes: 'a', a zero byte, '%', 'd'. The zero byte is copied through as text and %d reads
    // the single argument 1.
    const std::string format("a\0%d", 4);
    std::string output;
    ASSERT_TRUE(formatter.Format(format.data(), format.size(), output));
    // The expected literal is split because "a\01" would be read as one octal escape rather than a
    // zero byte followed by '1'.
    EXPECT_EQ(output, std::string("a\0"
                                  "1",
                                  3));
}
} // namespace
