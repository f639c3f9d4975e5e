// Parameter masks, argument checks, `this` checks and error reporting of the native call frame.
#include "Engine/Native.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "Engine/Reflection.h"

using namespace Tarnwell3D;

namespace
{

// A parameter mask and the number of arguments CalcArgumentCount must report for it.
struct MaskCase
{
    const char* name;
    const char* mask;
    int required;
};

// Each character before '|' is one required argument, except t, which is never counted (ThisOnly
// gives 0). Nothing after '|' counts, and '*' adds none, while '.' counts like any letter.
// Example: tx|b skips t, counts x as 1, and leaves b optional.
const MaskCase kMaskCases[] = {
    {"MethodWithOptionalFlag", "tx|b", 1},
    {"ThreeThenOptional", "iii|i", 3},
    {"VectorThenAnyMore", "z*", 1},
    {"ThisOnly", "t", 0},
    {"Empty", "", 0},
    {"FunctionIntegerThenAny", "ci*", 2},
    {"OptionalTail", "xv|fiii", 2},
    {"AnyTypeCounts", "..", 2},
    {"StringThenOptionalMany", "s|x*", 1},
};

class MaskTest : public testing::TestWithParam<MaskCase>
{
};

TEST_P(MaskTest, CountsRequiredArguments)
{
    // Only the mask matters for counting, so a null callback is enough.
    ScriptFunction function("f", GetParam().mask, nullptr);
    EXPECT_EQ(function.CalcArgumentCount(), GetParam().required);
}

INSTANTIATE_TEST_SUITE_P(Masks, MaskTest, testing::ValuesIn(kMaskCases),
                         [](const testing::TestParamInfo<MaskCase>& info) { return info.param.name; });

// Builds a fresh argument array by running each filler on it in order. The caller takes the
// reference, here through Strong::Adopt.
CArgumentArray* ArrayOf(std::initializer_list<std::function<void(CArgumentArray&)>> fillers)
{
    auto* array = new CArgumentArray();
    for (const auto& fill : fillers)
        fill(*array);
    return array;
}

// One check on the first argument (or the second, when the case says so) of a frame.
struct CheckCase
{
    const char* name;
    // Appends the frame's arguments to the array.
    std::function<void(CArgumentArray&)> fill;
    // Runs the check; on success stores the value read, as text, in `read`.
    std::function<bool(CNativeState&, std::string& read)> check;
    // Whether the check should pass. A refused check must also leave HasError set and g_szError
    // equal to expected.
    bool accepted;
    std::string expected; // the value read, or the error text
};

void PrintTo(const CheckCase& c, std::ostream* os)
{
    *os << c.name;
}

// Builds a check that reads argument index as T through CheckNumber and records it with
// std::to_string. A double therefore reads back with six decimals (-7.000000), and a uint8_t is
// promoted and printed as a number.
template <typename T> std::function<bool(CNativeState&, std::string&)> Number(size_t index = 0)
{
    return [index](CNativeState& state, std::string& read)
    {
        T value{};
        if (!state.CheckNumber(index, value))
            return false;
        read = std::to_string(value);
        return true;
    };
}

// Records the vector as its three components cut to int and joined by commas, as in 1,2,3.
std::function<bool(CNativeState&, std::string&)> Vector3D(size_t index)
{
    return [index](CNativeState& state, std::string& read)
    {
        CVector3D value;
        if (!state.CheckVector3D(index, value))
            return false;
        read = std::to_string(int(value.x)) + "," + std::to_string(int(value.y)) + "," + std::to_string(int(value.z));
        return true;
    };
}

// Appends one nested array holding the given integers. With exactly three numbers, CheckVector3D
// accepts it in the array-form cases.
void AddNumbers(CArgumentArray& array, std::initializer_list<int32_t> numbers)
{
    auto* inner = new CArgumentArray();
    for (int32_t number : numbers)
        inner->AddNumber(number);
    array.Append(inner);
}

// Messages count arguments from 1, so index 1 is reported as argument 2. For numbers, a double
// drops its fraction (2.9 gives 2) and an integer narrows by wrapping: 300 in a byte is 300 - 256
// = 44, and 0x100000005 in 32 bits is 5. NaN becomes 0. Booleans, strings and missing arguments
// are refused. A null and an empty CArgumentFunction are both refused as functions.
const CheckCase kCheckCases[] = {
    {"IntegerFromDoubleTruncates", [](CArgumentArray& a) { a.AddNumber(2.9); }, Number<int32_t>(), true, "2"},
    {"IntegerFromBooleanRefused", [](CArgumentArray& a) { a.AddBoolean(true); }, Number<int32_t>(), false,
     "Expected integer for argument 1"},
    {"IntegerFromMissingRefused", [](CArgumentArray&) {}, Number<int32_t>(), false, "Expected integer for argument 1"},
    {"FloatFromStringRefused", [](CArgumentArray& a) { a.AddString("1"); }, Number<float>(), false,
     "Expected number for argument 1"},
    {"DoubleFromInteger", [](CArgumentArray& a) { a.AddNumber(int32_t(-7)); }, Number<double>(), true, "-7.000000"},
    {"ByteCutsToItsWidth", [](CArgumentArray& a) { a.AddNumber(int32_t(300)); }, Number<uint8_t>(), true, "44"},
    {"LongIntegerCutTo32Bits", [](CArgumentArray& a) { a.AddNumber(int64_t(0x100000005ll)); }, Number<int32_t>(), true,
     "5"},
    {"LongIntegerKeeps64Bits", [](CArgumentArray& a) { a.AddNumber(int64_t(0x100000005ll)); }, Number<int64_t>(), true,
     "4294967301"},
    {"NaNToIntegerIsZero", [](CArgumentArray& a) { a.AddNumber(std::nan("")); }, Number<int32_t>(), true, "0"},
    {"SecondPositionNamed", [](CArgumentArray& a) { a.AddNumber(1), a.AddNull(); }, Number<int32_t>(1), false,
     "Expected integer for argument 2"},
    {"Vector3DFromArrayOfThree",
     [](CArgumentArray& a) {
         // The comma operator joins two appends in one statement. The null takes argument 1, so
         // the vector is argument 2.
         a.AddNull(), AddNumbers(a, {1, 2, 3});
     },
     Vector3D(1), true, "1,2,3"},
    {"Vector3DFromValue", [](CArgumentArray& a) { a.AddVector3D(CVector3D(4, 5, 6)); }, Vector3D(0), true, "4,5,6"},
    {"Vector3DFromArrayOfTwoRefused",
     [](CArgumentArray& a) {
         // Only two numbers, so this is not a Vector3D.
         a.AddNull(), AddNumbers(a, {1, 2});
     },
     Vector3D(1), false, "Expected Vector3D for argument 2"},
    {"Vector3DFromStringsRefused",
     [](CArgumentArray& a)
     {
         auto* inner = new CArgumentArray();
         // Three strings are refused even though the count is right: the elements must be numbers.
         inner->AddString("1"), inner->AddString("2"), inner->AddString("3");
         a.Append(inner);
     },
     Vector3D(0), false, "Expected Vector3D for argument 1"},
    {"Vector2DFromArrayOfThreeRefused",
     [](CArgumentArray& a) {
         // Three numbers are refused for a 2D vector, just as two are refused for a 3D one. The
         // count has to match.
         AddNumbers(a, {1, 2, 3});
     },
     [](CNativeState& state, std::string&)
     {
         CVector2D value;
         return state.CheckVector2D(0, value);
     },
     false, "Expected Vector2D for argument 1"},
    {"StringKeepsZeroBytes", [](CArgumentArray& a) { a.AddString("a\0b", 3); },
     [](CNativeState& state, std::string& read)
     {
         // CheckString also reports the length. Assigning by that length keeps all 3 bytes,
         // including the embedded zero.
         size_t length = 0;
         const char* text = state.CheckString(0, &length);
         read.assign(text ? text : "", length);
         return text != nullptr;
     },
     true, std::string("a\0b", 3)},
    {"StringFromNumberRefused", [](CArgumentArray& a) { a.AddNumber(1); },
     [](CNativeState& state, std::string&) { return state.CheckString(0) != nullptr; }, false,
     "Expected string for argument 1"},
    {"BytesFromString", [](CArgumentArray& a) { a.AddString("xyz"); },
     [](CNativeState& state, std::string& read)
     {
         size_t length = 0;
         // CheckBytes accepts a string argument and hands out its bytes with their length.
         const uint8_t* bytes = state.CheckBytes(0, length);
         read.assign(reinterpret_cast<const char*>(bytes), length);
         return bytes != nullptr;
     },
     true, "xyz"},
    {"EmptyBytes", [](CArgumentArray& a) { a.AddBytes(nullptr, 0); },
     [](CNativeState& state, std::string& read)
     {
         // The length starts at 99, so the test sees empty bytes really set it to 0 while the
         // pointer stays non-null.
         size_t length = 99;
         const uint8_t* bytes = state.CheckBytes(0, length);
         read = std::to_string(length);
         return bytes != nullptr;
     },
     true, "0"},
    {"BytesFromBooleanRefused", [](CArgumentArray& a) { a.AddBoolean(false); },
     [](CNativeState& state, std::string&)
     {
         size_t length;
         return state.CheckBytes(0, length) != nullptr;
     },
     false, "Expected bytes for argument 1"},
    {"BooleanFromNumberRefused", [](CArgumentArray& a) { a.AddNumber(1); },
     [](CNativeState& state, std::string&)
     {
         bool value;
         return state.CheckBoolean(0, value);
     },
     false, "Expected boolean for argument 1"},
    {"FunctionFromNullRefused", [](CArgumentArray& a) { a.AddNull(); },
     [](CNativeState& state, std::string&) { return state.CheckFunction(0) != nullptr; }, false,
     "Expected Function for argument 1"},
    {"EmptyFunctionValueRefused", [](CArgumentArray& a) { a.Append(new CArgumentFunction()); },
     [](CNativeState& state, std::string&) { return state.CheckFunction(0) != nullptr; }, false,
     "Expected Function for argument 1"},
    {"InstanceFromNullObjectRefused", [](CArgumentArray& a) { a.AddObject(nullptr); },
     [](CNativeState& state, std::string&) { return state.CheckReferenceable(0) != nullptr; }, false,
     "Expected Instance for argument 1"},
};

class CheckTest : public testing::TestWithParam<CheckCase>
{
};

TEST_P(CheckTest, AcceptsOrReportsTheArgument)
{
    const CheckCase& c = GetParam();
    Strong<CArgumentArray> arguments = Strong<CArgumentArray>::Adopt(ArrayOf({c.fill}));
    // A boxed frame over the argument array, with both leading pointers null.
    CNativeState state(nullptr, nullptr, arguments);
    // g_szError is a shared global buffer. Clearing it before each check keeps an earlier case's
    // message from passing for this one.
    g_szError[0] = '\0';
    std::string read;
    bool accepted = c.check(state, read);
    EXPECT_EQ(accepted, c.accepted);
    // Acceptance and error must agree: a passing check sets no error, and a refusal sets one.
    EXPECT_EQ(state.HasError(), !c.accepted);
    if (c.accepted)
        EXPECT_EQ(read, c.expected);
    else
        EXPECT_EQ(g_szError, c.expected);
}

// Reads the argument as T and stores it in the fast value under T's kind. It never reports
// failure.
template <typename T> bool SetNumber(const CArgument* argument, tNativeValue& value)
{
    T number{};
    argument->ToNumber(number);
    value.Set(number);
    return true;
}

// The same value held by a fast frame, or false for kinds a fast frame never holds.
bool ToFastValue(const CArgument* argument, tNativeValue& value)
{
    // Nil and undefined carry no payload, so only the kind is copied; the number, boolean and
    // string kinds copy their value. Any kind not listed falls to default, and the case is
    // skipped.
    switch (argument->GetType())
    {
    case ARGUMENT_NIL:
    case ARGUMENT_UNDEFINED:
        value.m_Type = argument->GetType();
        return true;
    case ARGUMENT_BOOLEAN:
        value.Set(argument->ToBoolean());
        return true;
    case ARGUMENT_INTEGER:
        return SetNumber<int32_t>(argument, value);
    case ARGUMENT_LONGINTEGER:
        return SetNumber<int64_t>(argument, value);
    case ARGUMENT_FLOAT:
        return SetNumber<float>(argument, value);
    case ARGUMENT_DOUBLE:
        return SetNumber<double>(argument, value);
    case ARGUMENT_STRING:
    {
        size_t length = 0;
        const char* text = argument->ToString(&length);
        // The length is passed along, so zero bytes inside the string are kept.
        value.SetString(text, length);
        return true;
    }
    case ARGUMENT_VECTOR3D:
        // The kind is set before the copy. If ToVector3D returns false, the case is skipped.
        value.m_Type = ARGUMENT_VECTOR3D;
        return argument->ToVector3D(value.m_Vector3D);
    case ARGUMENT_OBJECT:
        // SetObject's result decides whether an object argument counts as fast.
        return value.SetObject(argument->ToObject(), nullptr);
    default:
        return false;
    }
}

// Every case whose arguments a fast frame can hold gives the same value or the same error there.
TEST_P(CheckTest, FastFrameAgrees)
{
    const CheckCase& c = GetParam();
    Strong<CArgumentArray> arguments = Strong<CArgumentArray>::Adopt(ArrayOf({c.fill}));
    // kMaxFastArguments bounds the fast frame. Every case here fills at most two arguments.
    tNativeValue values[kMaxFastArguments];
    for (size_t index = 0; index < arguments->GetCount(); ++index)
        if (!ToFastValue(arguments->GetAt(index), values[index]))
            GTEST_SKIP() << "not a fast argument list";
    // The fast constructor takes the values and their count in place of an argument array. Its
    // last argument is the this object, null here.
    CNativeState state(nullptr, nullptr, values, arguments->GetCount(), nullptr);
    g_szError[0] = '\0';
    std::string read;
    bool accepted = c.check(state, read);
    EXPECT_EQ(accepted, c.accepted);
    EXPECT_EQ(state.HasError(), !c.accepted);
    if (c.accepted)
        EXPECT_EQ(read, c.expected);
    else
        EXPECT_EQ(g_szError, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Arguments, CheckTest, testing::ValuesIn(kCheckCases),
                         [](const testing::TestParamInfo<CheckCase>& info) { return info.param.name; });

// Objects of a small class tree: Base <- Derived, and an unrelated Other.
class ClassCheckTest : public testing::Test
{
protected:
    // Creates Base, then Derived with Base as its parent, and an unrelated Other, all in one
    // namespace. It then tags the two objects with their classes.
    ClassCheckTest()
    {
        m_pBase = m_Global.NewClass("Base");
        m_pDerived = m_Global.NewClass("Derived", m_pBase);
        m_pOther = m_Global.NewClass("Other");
        m_Derived->SetReflectedClass(m_pDerived);
        m_Other->SetReflectedClass(m_pOther);
        // Cleared so each test starts with no leftover error text.
        g_szError[0] = '\0';
    }

    ReflectedNamespace m_Global{"global"};
    ReflectedClass* m_pBase;
    ReflectedClass* m_pDerived;
    ReflectedClass* m_pOther;
    Strong<CBaseObject> m_Derived = Strong<CBaseObject>::Adopt(new CBaseObject());
    Strong<CBaseObject> m_Other = Strong<CBaseObject>::Adopt(new CBaseObject());
};

TEST_F(ClassCheckTest, DerivedInstancePassesForItsBase)
{
    CArgumentArray arguments;
    arguments.AddObject(m_Derived);
    // This boxed frame borrows the stack array by pointer.
    CNativeState state(nullptr, nullptr, &arguments);
    CBaseObject* object = nullptr;
    // The arguments are the class, the index, whether null is allowed, and where to write the
    // object. An instance of a derived class passes a check for its base and is written out.
    EXPECT_TRUE(state.CheckClass(m_pBase, 0, false, &object));
    EXPECT_EQ(object, m_Derived.Get());
}

TEST_F(ClassCheckTest, UnrelatedInstanceNamesTheExpectedClass)
{
    CArgumentArray arguments;
    arguments.AddObject(m_Other);
    CNativeState state(nullptr, nullptr, &arguments);
    CBaseObject* object = nullptr;
    // The message names the expected class, not the class actually given.
    EXPECT_FALSE(state.CheckClass(m_pBase, 0, false, &object));
    EXPECT_STREQ(g_szError, "Expected Base for argument 1");
}

TEST_F(ClassCheckTest, UndefinedPassesOnlyWhenNullIsAllowed)
{
    CArgumentArray arguments;
    arguments.AddUndefined();
    CNativeState state(nullptr, nullptr, &arguments);
    // object starts non-null, so the test sees an allowed undefined overwrite it with null.
    CBaseObject* object = m_Other;
    EXPECT_TRUE(state.CheckClass(m_pBase, 0, true, &object));
    EXPECT_EQ(object, nullptr);
    // The same undefined is refused when null is not allowed, with the class message.
    EXPECT_FALSE(state.CheckClass(m_pBase, 0, false, &object));
    EXPECT_STREQ(g_szError, "Expected Base for argument 1");
}

TEST_F(ClassCheckTest, FastFrameChecksClassesAsTheBoxedFrame)
{
    tNativeValue values[3];
    values[0].SetObject(m_Derived, nullptr);
    values[1].SetObject(m_Other, nullptr);
    // Undefined needs no payload, so setting the kind is enough.
    values[2].m_Type = ARGUMENT_UNDEFINED;
    CNativeState state(nullptr, nullptr, values, 3, nullptr);
    CBaseObject* object = nullptr;
    EXPECT_TRUE(state.CheckClass(m_pBase, 0, false, &object));
    EXPECT_EQ(object, m_Derived.Get());
    // The fast frame reports the same message as the boxed frame, with the 1-based position.
    EXPECT_FALSE(state.CheckClass(m_pBase, 1, false, &object));
    EXPECT_STREQ(g_szError, "Expected Base for argument 2");
    EXPECT_TRUE(state.CheckClass(m_pBase, 2, true, &object));
    EXPECT_EQ(object, nullptr);
    // Undefined passes CheckClass when null is allowed, but CheckReferenceable takes no such
    // allowance and refuses it as an Instance.
    EXPECT_EQ(state.CheckReferenceable(2), nullptr);
    EXPECT_STREQ(g_szError, "Expected Instance for argument 3");
}

TEST_F(ClassCheckTest, FastFrameBoxesItsArgumentsWhenAskedForThem)
{
    tNativeValue values[3];
    values[0].SetObject(m_Derived, nullptr);
    values[1].SetString("a\0b", 3);
    // 1 << 40 needs 64 bits, so the value takes the long integer kind.
    values[2].Set(int64_t(1) << 40);
    CNativeState state(nullptr, nullptr, values, 3, nullptr);
    // GetArgument on a fast frame builds a boxed argument from the value. The object, the string
    // with its zero byte and the long integer kind all survive.
    ASSERT_NE(state.GetArgument(0), nullptr);
    EXPECT_EQ(state.GetArgument(0)->ToObject(), m_Derived.Get());
    size_t length = 0;
    const char* text = state.GetArgument(1)->ToString(&length);
    EXPECT_EQ(std::string(text, length), std::string("a\0b", 3));
    EXPECT_EQ(state.GetArgument(2)->GetType(), ARGUMENT_LONGINTEGER);
    // An index past the count gives null.
    EXPECT_EQ(state.GetArgument(3), nullptr);
}

TEST_F(ClassCheckTest, ThisOfUnrelatedClassIsRefused)
{
    // The last argument of the four-argument boxed constructor is the this object.
    CNativeState state(nullptr, nullptr, nullptr, m_Other);
    CBaseObject* object = nullptr;
    EXPECT_FALSE(state.GetThis(m_pBase, &object));
    EXPECT_STREQ(g_szError, "Base expected for 'this'");
}

TEST_F(ClassCheckTest, ThisReadsNullOnceTheObjectIsGone)
{
    CBaseObject* transient = new CBaseObject();
    // The frame does not keep its this alive. Once the object's one reference is released, GetThis
    // sees null and reports it.
    CNativeState state(nullptr, nullptr, nullptr, transient);
    transient->Release();
    CBaseObject* object = nullptr;
    EXPECT_FALSE(state.GetThis(nullptr, &object));
    EXPECT_STREQ(g_szError, "'this' is null");
}

TEST_F(ClassCheckTest, FastFrameThisReadsNullOnceTheObjectLeavesTheWorld)
{
    CNativeState state(nullptr, nullptr, static_cast<const tNativeValue*>(nullptr), 0, m_Derived);
    CBaseObject* object = nullptr;
    // While the object is still in the world, it passes as its base class.
    EXPECT_TRUE(state.GetThis(m_pBase, &object));
    m_Derived->ClearWeakReferences(); // as a native destroying its own receiver does
    EXPECT_FALSE(state.GetThis(m_pBase, &object));
    EXPECT_STREQ(g_szError, "'this' is null");
}

TEST_F(ClassCheckTest, ThisOfDerivedClassIsAccepted)
{
    CNativeState state(nullptr, nullptr, nullptr, m_Derived);
    CBaseObject* object = nullptr;
    EXPECT_TRUE(state.GetThis(m_pBase, &object));
    EXPECT_EQ(object, m_Derived.Get());
    // A successful this check leaves no error on the frame.
    EXPECT_FALSE(state.HasError());
}

TEST(ScriptFunctionTest, WithoutCallbackReportsCannotCall)
{
    // Without a callback, CanCall is false, and Call fails with the function's name in g_szError.
    ScriptFunction function("spawn", "i", nullptr);
    CNativeState state(nullptr, nullptr, nullptr);
    EXPECT_FALSE(function.CanCall());
    EXPECT_FALSE(function.Call(&state, 0, nullptr));
    EXPECT_STREQ(g_szError, "Cannot call spawn");
}

TEST(ScriptFunctionTest, ErrorKeepsTheFormattedTextAndMarksTheFrame)
{
    CNativeState state(nullptr, nullptr, nullptr);
    // Error formats printf-style into g_szError, marks the frame, and returns false, so a native
    // can return its result as its own failure.
    EXPECT_FALSE(state.Error("bad %s %d", "value", 7));
    EXPECT_TRUE(state.HasError());
    EXPECT_STREQ(g_szError, "bad value 7");
}

TEST(ScriptFunctionTest, ResultsKeepTheirKinds)
{
    CNativeState state(nullptr, nullptr, nullptr);
    // Each Return adds one result whose kind follows the value: a uint8_t becomes an integer, a
    // 64-bit value a long integer, a float stays a float, and a null object becomes nil.
    state.ReturnNumber(uint8_t(200));
    state.ReturnNumber(uint64_t(1) << 40);
    state.ReturnNumber(1.5f);
    state.ReturnObject(nullptr);
    state.ReturnMatrix4x4(CMatrix4x4());
    const uint8_t expected[] = {ARGUMENT_INTEGER, ARGUMENT_LONGINTEGER, ARGUMENT_FLOAT, ARGUMENT_NIL,
                                ARGUMENT_MATRIX4X4};
    ASSERT_EQ(state.GetResults().GetCount(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(state.GetResults()[i]->GetType(), expected[i]) << i;
    int32_t first = 0;
    state.GetResults()[0]->ToNumber(first);
    // The unsigned 200 reads back as 200 and is not wrapped to a signed byte.
    EXPECT_EQ(first, 200);
}

// A fast frame keeps the first result by value when it is simple, boxes it otherwise, and drops
// the results after the first, which no script sees.
struct FastResultCase
{
    const char* name;
    // Makes the Return calls on the frame.
    std::function<void(CNativeState&)> results;
    uint8_t byValue;  // the kind kept by value, or ARGUMENT_TYPE_COUNT when boxed
    uint8_t boxed;    // the kind of the boxed first result, or ARGUMENT_TYPE_COUNT when none
    std::string text; // a by-value string result
};

void PrintTo(const FastResultCase& c, std::ostream* os)
{
    *os << c.name;
}

// The 4-character name is kept by value, but a 300-character string is boxed. A matrix and bytes
// are boxed too. Once a first result is held, by value or boxed, every later one is dropped, and
// with no Return both slots stay empty.
const FastResultCase kFastResultCases[] = {
    {"IntegerByValue", [](CNativeState& s) { s.ReturnNumber(uint16_t(7)); }, ARGUMENT_INTEGER, ARGUMENT_TYPE_COUNT, ""},
    {"ShortStringByValue", [](CNativeState& s) { s.ReturnString("name"); }, ARGUMENT_STRING, ARGUMENT_TYPE_COUNT,
     "name"},
    {"LongStringBoxed", [](CNativeState& s) { s.ReturnString(std::string(300, 'x').c_str()); }, ARGUMENT_TYPE_COUNT,
     ARGUMENT_STRING, ""},
    {"MatrixBoxed", [](CNativeState& s) { s.ReturnMatrix4x4(CMatrix4x4()); }, ARGUMENT_TYPE_COUNT, ARGUMENT_MATRIX4X4,
     ""},
    {"NullObjectIsNil", [](CNativeState& s) { s.ReturnObject(nullptr); }, ARGUMENT_NIL, ARGUMENT_TYPE_COUNT, ""},
    {"LaterResultsDropped",
     [](CNativeState& s)
     {
         s.ReturnBoolean(true);
         s.ReturnMatrix4x4(CMatrix4x4());
         s.ReturnAndOwn(new CArgumentString("late", 4));
     },
     ARGUMENT_BOOLEAN, ARGUMENT_TYPE_COUNT, ""},
    {"BoxedFirstWins",
     [](CNativeState& s)
     {
         s.ReturnBytes(reinterpret_cast<const uint8_t*>("ab"), 2);
         s.ReturnNumber(1.5);
     },
     ARGUMENT_TYPE_COUNT, ARGUMENT_BYTES, ""},
    {"NoResult", [](CNativeState&) {}, ARGUMENT_TYPE_COUNT, ARGUMENT_TYPE_COUNT, ""},
};

class FastResultTest : public testing::TestWithParam<FastResultCase>
{
};

TEST_P(FastResultTest, KeepsOnlyTheFirstResult)
{
    const FastResultCase& c = GetParam();
    // A fast frame with no arguments and no this. The cast gives the null pointer the fast frame's
    // value type.
    CNativeState state(nullptr, nullptr, static_cast<const tNativeValue*>(nullptr), 0, nullptr);
    c.results(state);
    const tNativeValue* fast = state.GetFastResult();
    EXPECT_EQ(fast ? fast->m_Type : ARGUMENT_TYPE_COUNT, c.byValue);
    const CArgument* boxed = state.GetResults().GetReturnArgument();
    EXPECT_EQ(boxed ? boxed->GetType() : ARGUMENT_TYPE_COUNT, c.boxed);
    // The by-value string is read by pointer and length, so it is compared byte for byte.
    if (fast && fast->m_Type == ARGUMENT_STRING)
    {
        EXPECT_EQ(std::string(fast->m_String.m_pText, fast->m_String.m_Length), c.text);
    }
}

INSTANTIATE_TEST_SUITE_P(Results, FastResultTest, testing::ValuesIn(kFastResultCases),
                         [](const testing::TestParamInfo<FastResultCase>& info) { return info.param.name; });

TEST(FastResultObjectTest, HoldsTheObjectUntilTheFrameEnds)
{
    CBaseObject* object = new CBaseObject();
    // The weak pointer watches the object without keeping it alive.
    Weak<CBaseObject> watch(object);
    {
        CNativeState state(nullptr, nullptr, static_cast<const tNativeValue*>(nullptr), 0, nullptr);
        state.ReturnObject(object);
        object->Release(); // the native's own reference goes, as after a create-and-return
        ASSERT_NE(state.GetFastResult(), nullptr);
        // The fast result holds the object itself and keeps it alive after the native's reference
        // is gone.
        EXPECT_EQ(state.GetFastResult()->m_pObject, object);
        EXPECT_NE(watch.Get(), nullptr);
    }
    // Ending the frame drops its reference, which was the last one.
    EXPECT_EQ(watch.Get(), nullptr);
}

TEST(ScriptFunctionFastPathTest, OnlySimpleMasksOfNativeCallbacks)
{
    NativeFunction callback = [](CNativeState*, int, void*) { return true; };
    // With a callback, masks of plain letters pass, with or without an optional tail, and so does
    // the empty mask. Masks containing '*' or '.' do not, and a null callback never does.
    EXPECT_TRUE(ScriptFunction("f", "tx|b", callback).TakesFastPath());
    EXPECT_TRUE(ScriptFunction("f", "", callback).TakesFastPath());
    EXPECT_TRUE(ScriptFunction("f", "xv|fiii", callback).TakesFastPath());
    EXPECT_FALSE(ScriptFunction("f", "ci*", callback).TakesFastPath());
    EXPECT_FALSE(ScriptFunction("f", "s.", callback).TakesFastPath());
    EXPECT_FALSE(ScriptFunction("f", "z*", callback).TakesFastPath());
    EXPECT_FALSE(ScriptFunction("f", "i", nullptr).TakesFastPath());
}

} // namespace
