/*
 * Checks the wire encoding of argument values in both directions, and the rules around it. A table
 * of cases pairs a builder with the expected kind tag and payload bytes. Three parameterized tests
 * take each case in turn: one writes and sizes the value, one reads the payload into an empty
 * value of the same kind and writes it again, and one clones the value and checks that the clone
 * outlives the original. Further tests pin down which tags Create can build and the type names for
 * every tag. They also cover the tag-only output of script-engine holders, the lack of any
 * encoding for native objects, and how networked objects resolve and write their ids through a
 * resolver.
 */
#include "Engine/Arguments.h"

#include <gtest/gtest.h>

#include <functional>

#include "ArgumentBytes.h"
#include "Engine/ArgumentArray.h"
#include "Engine/ArgumentMap.h"

using namespace Tarnwell3D;
using namespace ArgumentBytes;

namespace
{

using tMake = std::function<CArgument*()>;

// The explicit length is passed so that strings with embedded zero bytes keep their full content.
CArgument* MakeString(const std::string& text)
{
    return new CArgumentString(text.data(), text.size());
}

// Each cell gets its row-major position, so the encoding case can show the matrix is written row
// by row.
CMatrix4x4 CountingMatrix()
{
    CMatrix4x4 matrix;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            matrix.m[row][column] = static_cast<float>(row * 4 + column + 1); // m11 = 1 ... m44 = 16
    return matrix;
}

// Append takes each new element pointer directly, with no clone, so the array takes over the
// builder's reference.
CArgument* MakeArray(std::initializer_list<CArgument*> elements)
{
    CArgumentArray* array = new CArgumentArray();
    for (CArgument* element : elements)
        array->Append(element);
    return array;
}

// Set takes over the caller's reference to value.
CArgument* MakeMap(const char* key, CArgument* value)
{
    CArgumentMap* map = new CArgumentMap();
    map->Set(key, value);
    return map;
}

// An empty value of the same kind to read into: Create for the kinds it builds, a bare
// networked-object value otherwise (its readers build it themselves).
CArgument* MakeReadTarget(uint8_t tag)
{
    // Create refuses tag 6, so the networked-object target is built directly, with id -1 and no
    // resolver.
    if (tag == ARGUMENT_NETOBJECT)
        return new CArgumentNetObject(nullptr, -1, nullptr);
    return CArgument::Create(tag);
}

struct EncodingCase
{
    const char* name;
    tMake make;
    uint8_t tag;
    tBytes payload;
};

// GoogleTest prints the case by its name, not its bytes.
void PrintTo(const EncodingCase& c, std::ostream* os)
{
    *os << c.name;
}

// The payload leaves out the value's own tag; containers write a tag before each element. Strings
// and bytes start with a varint length: 128 becomes 0x80 0x01, the low seven bits with the
// continuation flag and then the next seven. Arrays start with a one-byte count. Maps start with a
// count, then give each entry as tag, key length, key and payload. Fixed-size values are
// little-endian, and nil, undefined and function write nothing.
const EncodingCase kEncodingCases[] = {
    {"Nil", [] { return new CArgument(ARGUMENT_NIL); }, 0, {}},
    {"BooleanTrue", [] { return new CArgumentBoolean(true); }, 1, {0x01}},
    {"BooleanFalse", [] { return new CArgumentBoolean(false); }, 1, {0x00}},
    {"String", [] { return MakeString("abc"); }, 2, {0x03, 'a', 'b', 'c'}},
    {"EmptyString", [] { return MakeString(""); }, 2, {0x00}},
    {"StringWithZeroByte", [] { return MakeString(std::string("a\0b", 3)); }, 2, {0x03, 'a', 0x00, 'b'}},
    {"StringOf128", [] { return MakeString(std::string(128, 's')); }, 2, Join({{0x80, 0x01}, tBytes(128, 's')})},
    {"Integer", [] { return new CArgumentInteger(-2); }, 4, {0xFE, 0xFF, 0xFF, 0xFF}},
    {"Float", [] { return new CArgumentFloat(1.0f); }, 5, {0x00, 0x00, 0x80, 0x3F}},
    {"NetObjectId", [] { return new CArgumentNetObject(nullptr, 0x01020304, nullptr); }, 6, {0x04, 0x03, 0x02, 0x01}},
    {"Vector2D", [] { return new CArgumentVector2D(CVector2D(1.0f, 2.0f)); }, 8, Singles({1.0f, 2.0f})},
    {"Vector3D", [] { return new CArgumentVector3D(CVector3D(1.0f, 2.0f, -1.0f)); }, 9, Singles({1.0f, 2.0f, -1.0f})},
    {"MatrixRowByRow", [] { return new CArgumentMatrix4x4(CountingMatrix()); }, 11,
     Singles({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})},
    {"Undefined", [] { return new CArgument(ARGUMENT_UNDEFINED); }, 12, {}},
    {"LongInteger",
     [] { return new CArgumentLongInteger(0x0102030405060708); },
     15,
     {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}},
    {"Double", [] { return new CArgumentDouble(1.0); }, 16, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F}},
    {"EmptyArray", [] { return new CArgumentArray(); }, 17, {0x00}},
    {"ArrayOfNullUndefinedFunction",
     [] {
         return MakeArray({new CArgument(ARGUMENT_NIL), new CArgument(ARGUMENT_UNDEFINED), new CArgumentFunction()});
     },
     17,
     {0x03, 0x00, 0x0C, 0x13}},
    {"ArrayOfIntegerAndString",
     [] {
         return MakeArray({new CArgumentInteger(1), MakeString("x")});
     },
     17,
     {0x02, 0x04, 0x01, 0x00, 0x00, 0x00, 0x02, 0x01, 'x'}},
    {"NestedArray",
     [] { return MakeArray({MakeArray({new CArgumentBoolean(true)})}); },
     17,
     {0x01, 0x11, 0x01, 0x01, 0x01}},
    {"EmptyMap", [] { return new CArgumentMap(); }, 18, {0x00}},
    {"MapEntryTagKeyPayload",
     [] { return MakeMap("k", new CArgumentBoolean(true)); },
     18,
     {0x01, 0x01, 0x01, 'k', 0x01}},
    {"MapOfArray",
     [] { return MakeMap("a", MakeArray({new CArgumentInteger(7)})); },
     18,
     {0x01, 0x11, 0x01, 'a', 0x01, 0x04, 0x07, 0x00, 0x00, 0x00}},
    {"Function", [] { return new CArgumentFunction(); }, 19, {}},
    {"Bytes",
     [] { return new CArgumentBytes(reinterpret_cast<const uint8_t*>("\x01\x02\x03"), 3); },
     21,
     {0x03, 0x01, 0x02, 0x03}},
    {"EmptyBytes", [] { return new CArgumentBytes(); }, 21, {0x00}},
};

class ArgumentEncodingTest : public testing::TestWithParam<EncodingCase>
{
};

// GetSize must agree with the bytes Write produces. The size starts at 99 so that an untouched
// output shows up as a mismatch.
TEST_P(ArgumentEncodingTest, WritesPayloadAndSize)
{
    const EncodingCase& c = GetParam();
    Strong<CArgument> value = Strong<CArgument>::Adopt(c.make());
    EXPECT_EQ(value->GetType(), c.tag);
    EXPECT_EQ(Encode(*value), c.payload);
    size_t size = 99;
    ASSERT_TRUE(value->GetSize(size));
    EXPECT_EQ(size, c.payload.size());
}

// The consumed count checks that the read stops exactly at the payload's end, and re-encoding
// checks that nothing read was lost.
TEST_P(ArgumentEncodingTest, ReadsBackToSameBytes)
{
    const EncodingCase& c = GetParam();
    Strong<CArgument> read = Strong<CArgument>::Adopt(MakeReadTarget(c.tag));
    ASSERT_TRUE(read);
    long consumed = -1;
    ASSERT_TRUE(Decode(*read, c.payload, &consumed));
    EXPECT_EQ(consumed, static_cast<long>(c.payload.size()));
    EXPECT_EQ(Encode(*read), c.payload);
}

// The original is dropped and the copy encoded again, which shows the clone holds its own data.
TEST_P(ArgumentEncodingTest, CloneIsEqualAndIndependent)
{
    const EncodingCase& c = GetParam();
    Strong<CArgument> value = Strong<CArgument>::Adopt(c.make());
    Strong<CArgument> copy = Strong<CArgument>::Adopt(value->Clone());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.Get(), value.Get());
    EXPECT_EQ(copy->GetType(), c.tag);
    EXPECT_EQ(Encode(*copy), c.payload);
    value = nullptr; // the copy owns everything it needs
    EXPECT_EQ(Encode(*copy), c.payload);
}

INSTANTIATE_TEST_SUITE_P(Arguments, ArgumentEncodingTest, testing::ValuesIn(kEncodingCases),
                         [](const testing::TestParamInfo<EncodingCase>& info) { return std::string(info.param.name); });

// The engine-held kinds (and the reserved tags) have no class here: Create refuses them.
TEST(ArgumentCreateTest, BuildsOnlyPlainKinds)
{
    for (unsigned tag = 0; tag < 256; ++tag)
    {
        // Tags 0 to 21 build, except reserved 3 and 10, networked object 6, native object 7, and
        // the engine-held 13, 14 and 20. Every tag above 21 is refused, and each built value
        // reports the tag it was made for.
        bool buildable =
            tag <= 21 && tag != 3 && tag != 6 && tag != 7 && tag != 10 && tag != 13 && tag != 14 && tag != 20;
        Strong<CArgument> value = Strong<CArgument>::Adopt(CArgument::Create(static_cast<uint8_t>(tag)));
        EXPECT_EQ(value != nullptr, buildable) << "tag " << tag;
        if (value)
        {
            EXPECT_EQ(value->GetType(), tag);
        }
    }
}

TEST(ArgumentCreateTest, NamesAreSafeForEveryTag)
{
    // Unnamed tags map to ARGUMENT_UNKNOWN, and the script-facing lookup maps them to "unknown",
    // so a warning can name any byte.
    EXPECT_STREQ(GetArgumentTypeName(6), "ARGUMENT_NETOBJECT");
    EXPECT_STREQ(GetArgumentTypeName(21), "ARGUMENT_BYTES");
    EXPECT_STREQ(GetArgumentTypeName(22), "ARGUMENT_UNKNOWN");
    EXPECT_STREQ(GetArgumentTypeName(255), "ARGUMENT_UNKNOWN");
    EXPECT_STREQ(GetArgumentScriptTypeName(5), "number");
    EXPECT_STREQ(GetArgumentScriptTypeName(200), "unknown");
}

// Script-engine holders carry their tag and write nothing; in an array only the tag shows.
TEST(ArgumentEncodingHolderTest, EngineHoldersWriteOnlyTheirTag)
{
    // Each holder's tag appears in the array with no payload bytes after it.
    Strong<CArgument> array = Strong<CArgument>::Adopt(
        MakeArray({new CArgument(ARGUMENT_LUAREF), new CArgument(ARGUMENT_JSVALUE), new CArgument(ARGUMENT_SQREF)}));
    EXPECT_EQ(Encode(*array), (tBytes{0x03, 0x0D, 0x0E, 0x14}));
}

TEST(ArgumentObjectTest, NativeObjectHasNoEncoding)
{
    // The Strong holds one reference and CreateArgument takes a second, so the count is 2.
    Strong<CBaseObject> object = Strong<CBaseObject>::Adopt(new CBaseObject());
    Strong<CArgument> value = Strong<CArgument>::Adopt(object->CreateArgument());
    ASSERT_EQ(value->GetType(), ARGUMENT_OBJECT);
    EXPECT_EQ(value->ToObject(), object.Get());
    EXPECT_EQ(object->GetRefCount(), 2);
    size_t size;
    // A native object has no size or encoding on its own. Inside an array, GetSize still counts
    // the object's tag, but Write fails.
    EXPECT_FALSE(value->GetSize(size));
    EXPECT_EQ(Encode(*value), tBytes{0xEE});
    EXPECT_FALSE(Decode(*value, {0x01, 0x00, 0x00, 0x00}));

    CArgumentArray array;
    array.AddBoolean(true);
    array.AddObject(object);
    EXPECT_EQ(Encode(array), tBytes{0xEE});
    ASSERT_TRUE(array.GetSize(size));
    EXPECT_EQ(size, 1u + 2u + 1u); // the object counts its tag only

    // The clone refers to the same object. The array's element and the clone each take another
    // reference, which brings the count to 4.
    Strong<CArgument> copy = Strong<CArgument>::Adopt(value->Clone());
    EXPECT_EQ(copy->ToObject(), object.Get());
    EXPECT_EQ(object->GetRefCount(), 4);
}

// Resolves ids 1 and 2; id 2's object counts as deleted once m_bDeleted is set.
class CFakeResolver : public INetObjectResolver
{
public:
    // Only id 1 resolves, to m_pFirst.
    CBaseObject* FindNetObject(int32_t id) override { return id == 1 ? m_pFirst.Get() : nullptr; }
    // Fails for any other object, and fails once m_bDeleted is set. Otherwise it reports
    // m_iCurrentId, which a test can change after the value is built.
    bool GetNetObjectId(CBaseObject* object, int32_t& id) override
    {
        if (object != m_pFirst.Get() || m_bDeleted)
            return false;
        id = m_iCurrentId;
        return true;
    }

    Strong<CBaseObject> m_pFirst = Strong<CBaseObject>::Adopt(new CBaseObject());
    int32_t m_iCurrentId = 1;
    bool m_bDeleted = false;
};

// A networked value read with a resolver looks up its id at once. An unknown id keeps the id but
// has no object. Cloning the map carries the resolver to the copy and to its entries, and the
// copied entry points at the same object.
TEST(ArgumentNetObjectTest, ResolvesThroughContainerContext)
{
    CFakeResolver resolver;
    CArgumentMap map;
    map.SetResolver(&resolver);
    // {"e": element 1, "f": element 9}: map entries built by hand since Create refuses tag 6
    CArgumentNetObject* first = new CArgumentNetObject(nullptr, -1, &resolver);
    ASSERT_TRUE(Decode(*first, {0x01, 0x00, 0x00, 0x00}));
    EXPECT_EQ(first->ToObject(), resolver.m_pFirst.Get());
    CArgumentNetObject* unknown = new CArgumentNetObject(nullptr, -1, &resolver);
    ASSERT_TRUE(Decode(*unknown, {0x09, 0x00, 0x00, 0x00}));
    EXPECT_EQ(unknown->ToObject(), nullptr);
    EXPECT_EQ(unknown->GetId(), 9);
    map.Set("e", first);
    map.Set("f", unknown);

    Strong<CArgument> copy = Strong<CArgument>::Adopt(map.Clone());
    EXPECT_EQ(copy->GetResolver(), &resolver);
    CArgument* copied = static_cast<CArgumentMap*>(copy.Get())->Get("e");
    EXPECT_EQ(copied->GetResolver(), &resolver);
    EXPECT_EQ(copied->ToObject(), resolver.m_pFirst.Get());
}

// Write asks the resolver for the object's current id. When the resolver refuses, the value writes
// the id it was built with, which is 1 here.
TEST(ArgumentNetObjectTest, WritesCurrentIdOrLastKnownId)
{
    CFakeResolver resolver;
    CArgumentNetObject value(resolver.m_pFirst, 1, &resolver);
    resolver.m_iCurrentId = 5;
    EXPECT_EQ(Encode(value), (tBytes{0x05, 0x00, 0x00, 0x00}));
    resolver.m_bDeleted = true;
    EXPECT_EQ(Encode(value), (tBytes{0x01, 0x00, 0x00, 0x00}));
}

} // namespace
