// Reading values from input that cannot be trusted: truncated payloads, unknown kinds, lengths
// beyond the input, nesting deeper than the limit, and the warnings a bad kind leaves.
#include "Engine/Arguments.h"

#include <gtest/gtest.h>

#include "ArgumentBytes.h"
#include "Engine/ArgumentArray.h"
#include "Engine/ArgumentCodec.h"
#include "Engine/ArgumentMap.h"
#include "LogCapture.h"

using namespace Tarnwell3D;
using namespace ArgumentBytes;

namespace
{

// Holds one bad payload and the kind of value it is read into.
struct BadInputCase
{
    const char* name;
    uint8_t tag; // the kind read into
    // The payload is the bytes after the tag; Decode is given these alone.
    tBytes payload;
};

// GoogleTest prints the case by its name, not its bytes.
void PrintTo(const BadInputCase& c, std::ostream* os)
{
    *os << c.name;
}

// Every case must fail. Fixed-size kinds get too few bytes. Length or count prefixes are missing,
// run past the varint's limit, or claim more bytes than the input holds. Container elements carry
// tags that are unnamed (22 and up), reserved (3, 10), or refused by Create (6 with no resolver,
// 7, 13, 14, 20).
const BadInputCase kBadInputCases[] = {
    {"EmptyBoolean", ARGUMENT_BOOLEAN, {}},
    {"ShortInteger", ARGUMENT_INTEGER, {0x01, 0x02, 0x03}},
    {"ShortLongInteger", ARGUMENT_LONGINTEGER, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}},
    {"ShortDouble", ARGUMENT_DOUBLE, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0}},
    {"ShortVector3D", ARGUMENT_VECTOR3D, tBytes(8, 0)},
    {"ShortMatrix", ARGUMENT_MATRIX4X4, tBytes(63, 0)},
    {"StringShorterThanCount", ARGUMENT_STRING, {0x05, 'a', 'b'}},
    {"StringCountMissing", ARGUMENT_STRING, {}},
    {"StringCountOverlong", ARGUMENT_STRING, {0x80, 0x80, 0x80, 0x80, 0x80, 0x01}},
    {"StringCountFourGigabytes", ARGUMENT_STRING, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 'a'}},
    {"BytesCountBeyondInput", ARGUMENT_BYTES, {0xFF, 0xFF, 0xFF, 0xFF, 0x07, 0x01, 0x02}},
    {"BytesShorterThanCount", ARGUMENT_BYTES, {0x03, 0x01}},
    {"ArrayCountMissing", ARGUMENT_ARRAY, {}},
    {"ArrayCountBeyondInput", ARGUMENT_ARRAY, {0xFF, 0x00, 0x00}},
    {"ArrayUnknownTag22", ARGUMENT_ARRAY, {0x01, 0x16}},
    {"ArrayUnknownTag255", ARGUMENT_ARRAY, {0x01, 0xFF}},
    {"ArrayReservedTag3", ARGUMENT_ARRAY, {0x01, 0x03}},
    {"ArrayReservedTag10", ARGUMENT_ARRAY, {0x01, 0x0A}},
    {"ArrayNetObjectTag", ARGUMENT_ARRAY, {0x01, 0x06, 0x01, 0x00, 0x00, 0x00}},
    {"ArrayObjectTag", ARGUMENT_ARRAY, {0x01, 0x07}},
    {"ArrayLuaRefTag", ARGUMENT_ARRAY, {0x01, 0x0D}},
    {"ArrayJSValueTag", ARGUMENT_ARRAY, {0x01, 0x0E}},
    {"ArraySqRefTag", ARGUMENT_ARRAY, {0x01, 0x14}},
    {"ArrayElementTruncated", ARGUMENT_ARRAY, {0x02, 0x04, 0x01, 0x00, 0x00, 0x00, 0x04, 0x01}},
    {"MapCountBeyondInput", ARGUMENT_MAP, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x00}},
    {"MapCountOverlong", ARGUMENT_MAP, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
    {"MapUnknownTag", ARGUMENT_MAP, {0x01, 0x16, 0x01, 'k'}},
    {"MapKeyShorterThanCount", ARGUMENT_MAP, {0x01, 0x01, 0x05, 'k', 0x01}},
    {"MapKeyCountBeyondInput", ARGUMENT_MAP, {0x01, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
    {"MapValueTruncated", ARGUMENT_MAP, {0x01, 0x10, 0x01, 'k', 0x00, 0x00}},
};

class ArgumentBadInputTest : public testing::TestWithParam<BadInputCase>
{
};

TEST_P(ArgumentBadInputTest, ReadFails)
{
    const BadInputCase& c = GetParam();
    // Create builds an empty value of the case's kind, and the assertion stops the case if Create
    // refuses the tag.
    Strong<CArgument> value = Strong<CArgument>::Adopt(CArgument::Create(c.tag));
    ASSERT_TRUE(value);
    EXPECT_FALSE(Decode(*value, c.payload));
}

INSTANTIATE_TEST_SUITE_P(Arguments, ArgumentBadInputTest, testing::ValuesIn(kBadInputCases),
                         [](const testing::TestParamInfo<BadInputCase>& info) { return std::string(info.param.name); });

// A string read that fails partway leaves the earlier text untouched rather than half-filled.
TEST(ArgumentReadTest, FailedStringReadKeepsPreviousText)
{
    CArgumentString text("kept", 4);
    EXPECT_FALSE(Decode(text, {0x05, 'a', 'b'}));
    EXPECT_EQ(text.GetString(), "kept");
}

// The payload is a count of 3, then two boolean elements (true, false), then an integer tag with
// one of its four bytes. The old element is gone but the two decoded ones remain.
TEST(ArgumentReadTest, FailedArrayReadKeepsElementsReadBefore)
{
    CArgumentArray array;
    array.AddString("old");
    EXPECT_FALSE(Decode(array, {0x03, 0x01, 0x01, 0x01, 0x00, 0x04, 0x01}));
    ASSERT_EQ(array.GetCount(), 2u);
    EXPECT_TRUE(array[0]->ToBoolean());
    EXPECT_FALSE(array[1]->ToBoolean());
}

// Both entries use key "k": the first holds integer 1 and the second integer 2. Reading keeps one
// entry with the second value.
TEST(ArgumentReadTest, RepeatedMapKeyKeepsLastValue)
{
    CArgumentMap map;
    ASSERT_TRUE(Decode(map, {0x02, 0x04, 0x01, 'k', 0x01, 0x00, 0x00, 0x00, 0x04, 0x01, 'k', 0x02, 0x00, 0x00, 0x00}));
    ASSERT_EQ(map.GetCount(), 1u);
    int32_t value = 0;
    ASSERT_TRUE(map.Get("k")->ToNumber(value));
    EXPECT_EQ(value, 2);
}

// The key length of 3 spans an embedded zero byte, so the key is kept whole and writes back to the
// same bytes. Entry tag 0 is nil, which has no payload.
TEST(ArgumentReadTest, KeyWithZeroByteKeepsFullLength)
{
    CArgumentMap map;
    ASSERT_TRUE(Decode(map, {0x01, 0x00, 0x03, 'a', 0x00, 'b'}));
    ASSERT_EQ(map.GetCount(), 1u);
    EXPECT_EQ(map.begin()->first, std::string("a\0b", 3));
    EXPECT_EQ(Encode(map), (tBytes{0x01, 0x00, 0x03, 'a', 0x00, 'b'}));
}

// depth arrays each holding the next, the innermost empty.
tBytes NestedArrays(int depth)
{
    tBytes bytes;
    // Each outer level is a count of 1 plus the array tag for the next level. For example, depth 3
    // gives {1, 17, 1, 17, 0}.
    for (int level = 1; level < depth; ++level)
        bytes.insert(bytes.end(), {0x01, ARGUMENT_ARRAY});
    bytes.push_back(0x00);
    return bytes;
}

// depth maps each holding the next under the key "m", the innermost empty.
tBytes NestedMaps(int depth)
{
    tBytes bytes;
    // Each level adds a count of 1, the map tag, a key length of 1 and the key "m". The innermost
    // map writes count 0.
    for (int level = 1; level < depth; ++level)
        bytes.insert(bytes.end(), {0x01, ARGUMENT_MAP, 0x01, 'm'});
    bytes.push_back(0x00);
    return bytes;
}

// The outermost container counts as one level, so kMaxArgumentDepth containers in all still read.
TEST(ArgumentDepthTest, NestingUpToLimitReads)
{
    CArgumentArray array;
    EXPECT_TRUE(Decode(array, NestedArrays(kMaxArgumentDepth)));
    CArgumentMap map;
    EXPECT_TRUE(Decode(map, NestedMaps(kMaxArgumentDepth)));
}

// One level past the limit fails, for arrays and maps alike.
TEST(ArgumentDepthTest, NestingBeyondLimitFails)
{
    CArgumentArray array;
    EXPECT_FALSE(Decode(array, NestedArrays(kMaxArgumentDepth + 1)));
    CArgumentMap map;
    EXPECT_FALSE(Decode(map, NestedMaps(kMaxArgumentDepth + 1)));
    EXPECT_FALSE(Decode(array, NestedArrays(100000))); // no stack exhaustion
    EXPECT_TRUE(Decode(array, NestedArrays(2)));       // the depth count was unwound
}

// Console output of a context that lives as long as the fixture.
class ArgumentWarningTest : public testing::Test
{
protected:
    // Returns the text logged since the fixture was built.
    std::string Console() { return m_Log.Text(); }

    CLogCapture m_Log;
};

// The payload is a count of 3, a nil element, then a networked-object element read with no
// resolver. The warning gives the kind and the failing element's 1-based position out of the
// declared count.
TEST_F(ArgumentWarningTest, ArrayWarningNamesKindAndPosition)
{
    CArgumentArray array;
    EXPECT_FALSE(Decode(array, {0x03, 0x00, 0x06, 0x01, 0x00, 0x00, 0x00}));
    EXPECT_NE(Console().find("CArgument::Create(ARGUMENT_NETOBJECT) - Failed. (Argument 2 of 3)"), std::string::npos)
        << Console();
}

// An unnamed tag is printed as ARGUMENT_UNKNOWN both as an array element (200) and as a map entry
// tag (22). Only the prefix is checked for the map's warning.
TEST_F(ArgumentWarningTest, UnknownTagHasSafeName)
{
    CArgumentArray array;
    EXPECT_FALSE(Decode(array, {0x01, 0xC8}));
    CArgumentMap map;
    EXPECT_FALSE(Decode(map, {0x01, 0x16, 0x00}));
    std::string console = Console();
    EXPECT_NE(console.find("CArgument::Create(ARGUMENT_UNKNOWN) - Failed. (Argument 1 of 1)"), std::string::npos)
        << console;
    EXPECT_NE(console.find("CArgument::Create(ARGUMENT_UNKNOWN) - Failed"), std::string::npos) << console;
}

// A resolver that knows one object, under id 7.
class COneObjectResolver : public INetObjectResolver
{
public:
    // Only id 7 resolves; every other id, negative ones included, finds nothing.
    CBaseObject* FindNetObject(int32_t id) override { return id == 7 ? m_pObject.Get() : nullptr; }
    // The id is always set to 7, but success is reported only for the one known object.
    bool GetNetObjectId(CBaseObject* object, int32_t& id) override
    {
        id = 7;
        return object == m_pObject.Get();
    }

    Strong<CBaseObject> m_pObject = Strong<CBaseObject>::Adopt(new CBaseObject);
};

struct ResolvedCase
{
    const char* name;
    tBytes payload;            // an array
    std::vector<int> expected; // per element: 7 for the known object, 0 for null, -1 for a number
};

void PrintTo(const ResolvedCase& c, std::ostream* os)
{
    *os << c.name;
}

// Id 7 resolves. Ids 8 and 0xFFFFFFFF (-1) read as null without failing the read. The resolver set
// on the outer array also reaches elements inside a nested array or map.
const ResolvedCase kResolvedCases[] = {
    {"KnownId", {0x01, 0x06, 0x07, 0x00, 0x00, 0x00}, {7}},
    {"UnknownIdIsNull", {0x02, 0x06, 0x08, 0x00, 0x00, 0x00, 0x04, 0x05, 0x00, 0x00, 0x00}, {0, -1}},
    {"NegativeIdIsNull", {0x01, 0x06, 0xFF, 0xFF, 0xFF, 0xFF}, {0}},
    {"InsideANestedArray", {0x01, 0x11, 0x01, 0x06, 0x07, 0x00, 0x00, 0x00}, {7}},
    {"InsideAMap", {0x01, 0x12, 0x01, 0x06, 0x01, 'k', 0x07, 0x00, 0x00, 0x00}, {7}},
};

class ResolvedArgumentTest : public testing::TestWithParam<ResolvedCase>
{
};

// The object an element stands for: the one inside a nested array or map when there is one.
int Describe(const CArgument* value)
{
    // This follows element 0 of a nested array, or key "k" of a nested map, matching how the
    // nested cases are built.
    if (value->IsArray())
        return Describe(static_cast<const CArgumentArray*>(value)->GetAt(0));
    if (value->IsDictionary())
        return Describe(static_cast<const CArgumentMap*>(value)->Get("k"));
    if (value->IsNumber())
        return -1;
    // Gives 7 for a networked object that resolved and 0 for anything else.
    return value->GetType() == ARGUMENT_NETOBJECT && value->ToObject() != nullptr ? 7 : 0;
}

TEST_P(ResolvedArgumentTest, ElementIdsReadAsTheResolversObjects)
{
    COneObjectResolver resolver;
    CArgumentArray array;
    array.SetResolver(&resolver);
    ASSERT_TRUE(Decode(array, GetParam().payload));
    std::vector<int> got;
    for (const CArgument* value : array)
        got.push_back(Describe(value));
    EXPECT_EQ(got, GetParam().expected);
    // An id that resolves to nothing must produce a nil-kind value, not a networked-object value
    // holding null.
    for (const CArgument* value : array)
    {
        if (!value->IsArray() && !value->IsDictionary() && !value->IsNumber() && Describe(value) == 0)
        {
            EXPECT_EQ(value->GetType(), ARGUMENT_NIL) << "an id naming nothing reads as null";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Arguments, ResolvedArgumentTest, testing::ValuesIn(kResolvedCases),
                         [](const testing::TestParamInfo<ResolvedCase>& info) { return info.param.name; });

// Tag 7 is refused even with a resolver set, so the whole array read fails.
TEST(ResolvedArgumentTest, NativeObjectIsRefusedEvenWithAResolver)
{
    COneObjectResolver resolver;
    CArgumentArray array;
    array.SetResolver(&resolver);
    EXPECT_FALSE(Decode(array, {0x01, 0x07, 0x07, 0x00, 0x00, 0x00}));
}

} // namespace
