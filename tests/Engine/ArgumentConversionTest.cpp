// Numeric conversions and kind-checked accessors of argument values.
#include "Engine/Arguments.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace Tarnwell3D;

namespace
{

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Holds one source value and the result ToNumber is expected to give for each of five numeric
// targets.
struct ConversionCase
{
    const char* name;
    // The builder must return a new value on every call, because the test adopts what it returns.
    std::function<CArgument*()> make;
    int32_t asInt32;
    uint32_t asUInt32;
    int64_t asInt64;
    uint64_t asUInt64;
    double asDouble;
};

// GoogleTest prints the case by its name, not its bytes.
void PrintTo(const ConversionCase& c, std::ostream* os)
{
    *os << c.name;
}

// The cases fix the conversion rules. Integer kinds narrow by keeping the low 32 bits, so
// 0x100000005 gives 5, and unsigned targets reinterpret the bits, so -1 gives 0xFFFFFFFF. Floating
// kinds truncate toward zero and NaN gives 0. Out-of-range floating values saturate at the
// target's bounds, and negative ones go to 0 for unsigned targets.
const ConversionCase kConversionCases[] = {
    {"IntegerMinusOne", [] { return new CArgumentInteger(-1); }, -1, 0xFFFFFFFFu, -1, UINT64_MAX, -1.0},
    {"IntegerSignExtends", [] { return new CArgumentInteger(INT32_MIN); }, INT32_MIN, 0x80000000u, INT32_MIN,
     0xFFFFFFFF80000000ull, -2147483648.0},
    {"LongIntegerCutTo32Bits", [] { return new CArgumentLongInteger(0x100000005ll); }, 5, 5u, 0x100000005ll,
     0x100000005ull, 4294967301.0},
    {"FloatTruncatesTowardZero", [] { return new CArgumentFloat(-3.75f); }, -3, 0u, -3, 0u, -3.75},
    {"DoubleTruncatesTowardZero", [] { return new CArgumentDouble(3.99); }, 3, 3u, 3, 3u, 3.99},
    {"DoubleJustBelowZeroIsZero", [] { return new CArgumentDouble(-0.5); }, 0, 0u, 0, 0u, -0.5},
    {"NaNGivesZero", [] { return new CArgumentDouble(kNaN); }, 0, 0u, 0, 0u, kNaN},
    {"FloatNaNGivesZero", [] { return new CArgumentFloat(std::numeric_limits<float>::quiet_NaN()); }, 0, 0u, 0, 0u,
     kNaN},
    {"InfinitySaturates", [] { return new CArgumentDouble(kInfinity); }, INT32_MAX, UINT32_MAX, INT64_MAX, UINT64_MAX,
     kInfinity},
    {"MinusInfinitySaturates", [] { return new CArgumentDouble(-kInfinity); }, INT32_MIN, 0u, INT64_MIN, 0u,
     -kInfinity},
    {"HugeDoubleSaturates", [] { return new CArgumentDouble(1e300); }, INT32_MAX, UINT32_MAX, INT64_MAX, UINT64_MAX,
     1e300},
    {"HugeNegativeSaturates", [] { return new CArgumentDouble(-1e300); }, INT32_MIN, 0u, INT64_MIN, 0u, -1e300},
    {"JustAboveInt32", [] { return new CArgumentDouble(2147483648.0); }, INT32_MAX, 2147483648u, 2147483648ll,
     2147483648ull, 2147483648.0},
    {"Int64Boundary", [] { return new CArgumentDouble(9223372036854775808.0); }, INT32_MAX, UINT32_MAX, INT64_MAX,
     9223372036854775808ull, 9223372036854775808.0},
    {"FloatAboveUInt32", [] { return new CArgumentFloat(5e9f); }, INT32_MAX, UINT32_MAX, 5000000000ll, 5000000000ull,
     5e9},
};

class ArgumentConversionTest : public testing::TestWithParam<ConversionCase>
{
};

// Every output starts at 1, which no case expects, so a conversion that reports success without
// writing shows up as a mismatch.
TEST_P(ArgumentConversionTest, ConvertsToEveryNumberType)
{
    const ConversionCase& c = GetParam();
    Strong<CArgument> value = Strong<CArgument>::Adopt(c.make());
    int32_t asInt32 = 1;
    uint32_t asUInt32 = 1;
    int64_t asInt64 = 1;
    uint64_t asUInt64 = 1;
    double asDouble = 1;
    ASSERT_TRUE(value->ToNumber(asInt32));
    ASSERT_TRUE(value->ToNumber(asUInt32));
    ASSERT_TRUE(value->ToNumber(asInt64));
    ASSERT_TRUE(value->ToNumber(asUInt64));
    ASSERT_TRUE(value->ToNumber(asDouble));
    EXPECT_EQ(asInt32, c.asInt32);
    EXPECT_EQ(asUInt32, c.asUInt32);
    EXPECT_EQ(asInt64, c.asInt64);
    EXPECT_EQ(asUInt64, c.asUInt64);
    // NaN never compares equal, so it is checked with isnan. A float-kind value widens to double
    // from its single-precision value, so the expected double is first rounded through float.
    if (std::isnan(c.asDouble))
        EXPECT_TRUE(std::isnan(asDouble));
    else
        EXPECT_EQ(asDouble, value->GetType() == ARGUMENT_FLOAT ? static_cast<double>(static_cast<float>(c.asDouble))
                                                               : c.asDouble);
}

// Each instance is named after its case's name field, so that field must be a valid test-name
// identifier.
INSTANTIATE_TEST_SUITE_P(Arguments, ArgumentConversionTest, testing::ValuesIn(kConversionCases),
                         [](const testing::TestParamInfo<ConversionCase>& info)
                         { return std::string(info.param.name); });

// Narrowing a double to float does not clamp at the float maximum: ±1e300 become ±infinity.
TEST(ArgumentConversionFloatTest, DoubleBeyondSingleRangeBecomesInfinity)
{
    CArgumentDouble value(1e300);
    float single = 0;
    ASSERT_TRUE(value.ToNumber(single));
    EXPECT_EQ(single, std::numeric_limits<float>::infinity());
    CArgumentDouble negative(-1e300);
    ASSERT_TRUE(negative.ToNumber(single));
    EXPECT_EQ(single, -std::numeric_limits<float>::infinity());
}

// Accessors on the wrong kind fail and leave the output alone.
class ArgumentWrongKindTest : public testing::Test
{
protected:
    // The wrong-kind calls below are made on purpose, so the global assertion switch is turned off
    // for each test and turned back on in TearDown.
    void SetUp() override { g_bAsserts = false; }
    void TearDown() override { g_bAsserts = true; }
};

// A boolean refuses number, string, vector, object and function access, and an integer refuses
// boolean and matrix access. Each output keeps the sentinel it held before the call.
TEST_F(ArgumentWrongKindTest, AccessorsLeaveOutputUntouched)
{
    CArgumentBoolean boolean(true);
    int32_t number = 42;
    EXPECT_FALSE(boolean.ToNumber(number));
    EXPECT_EQ(number, 42);
    EXPECT_EQ(boolean.ToString(), nullptr);
    CVector3D vector(1, 2, 3);
    EXPECT_FALSE(boolean.ToVector3D(vector));
    EXPECT_EQ(vector, CVector3D(1, 2, 3));
    EXPECT_EQ(boolean.ToObject(), nullptr);
    EXPECT_EQ(boolean.ToFunction(), nullptr);

    CArgumentInteger integer(1);
    EXPECT_FALSE(integer.ToBoolean());
    CMatrix4x4 matrix;
    matrix.m[1][2] = 5;
    EXPECT_FALSE(integer.ToMatrix4x4(matrix));
    EXPECT_EQ(matrix.m[1][2], 5);
}

// Undefined and nil both count as null, and a boolean is not a number. A networked object counts
// as an object even with no object, no resolver and only an id.
TEST(ArgumentPredicateTest, KindsGroupAsScriptsSeeThem)
{
    EXPECT_TRUE(CArgument(ARGUMENT_UNDEFINED).IsNull());
    EXPECT_TRUE(CArgument(ARGUMENT_NIL).IsNull());
    EXPECT_FALSE(CArgumentBoolean(false).IsNumber());
    EXPECT_TRUE(CArgumentLongInteger(1).IsNumber());
    EXPECT_TRUE(CArgumentNetObject(nullptr, 3, nullptr).IsObject());
}

// The length ToString reports spans the embedded zero byte, and the text is still zero-terminated
// after its last character.
TEST(ArgumentAccessorTest, StringAndVectorsCopyOut)
{
    CArgumentString text(std::string("a\0b", 3).data(), 3);
    size_t length = 0;
    const char* chars = text.ToString(&length);
    ASSERT_NE(chars, nullptr);
    EXPECT_EQ(std::string(chars, length), std::string("a\0b", 3));
    EXPECT_EQ(chars[3], '\0');

    CArgumentVector2D vector(CVector2D(3, 4));
    CVector2D out;
    ASSERT_TRUE(vector.ToVector2D(out));
    EXPECT_EQ(out, CVector2D(3, 4));
}

} // namespace
