// The protocol client's codec against byte vectors written out by hand from the message tables.
#include <gtest/gtest.h>
#include <string>

#include "tools/ProtocolClient/Messages.h"

namespace
{
using namespace ProtoClient;

// Builds the eight-byte prefix every framed message starts with: four fixed bytes, then the id as
// a little-endian 32-bit word whose upper three bytes are zero, because this helper takes one
// byte.
Bytes Header(uint8_t id)
{
    return {0x02, 0x34, 0x52, 0x54, id, 0x00, 0x00, 0x00};
}

// Takes the first vector by value, so the caller's vector is left as it was and the extended copy
// can be returned.
Bytes Join(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Pairs what an encoder produced, computed once when the table is initialised before any test
// runs, with the bytes written by hand for that message.
struct EncodeCase
{
    const char* name;
    Bytes encoded;
    Bytes expected;
};

// GoogleTest prints the case by its name, not its bytes.
void PrintTo(const EncodeCase& c, std::ostream* os)
{
    *os << c.name;
}

// Version entries 2 and 3 are not set here, and the Connect case expects them as zero words.
tConnectRequest MakeConnect()
{
    tConnectRequest request;
    request.version[0] = 1;
    request.version[1] = 2;
    request.password = "pw";
    request.nickname = "Bob";
    request.game = 3;
    return request;
}

// Connect's payload is a 32-bit word, the four version words 1, 2, 0, 0, then the password behind
// its one-byte length 2. Chat and Command strings carry 32-bit lengths. Anticheat writes a 32-bit
// file count, so an empty list is four zero bytes. One file adds four 32-bit words, and the last,
// 0x04030201, appears little-endian as 01 02 03 04.
const EncodeCase kEncodeCases[] = {
    {"Connect", EncodeConnect(MakeConnect()),
     Join(Header(0x01), {0x1D, 0, 0, 0, 0x01, 0,    0,   0,   0x02, 0,    0,   0,   0,   0,   0,
                         0,    0, 0, 0, 0,    0x02, 'p', 'w', 0x03, 0x00, 'B', 'o', 'b', 0x03})},
    {"JoinedGame", EncodeJoinedGame(), Header(0x03)},
    {"Chat", EncodeChat("hi"), Join(Header(0x06), {0x02, 0, 0, 0, 'h', 'i'})},
    {"Command", EncodeCommand("me", "x"), Join(Header(0x07), {0x02, 0, 0, 0, 'm', 'e', 0x01, 0, 0, 0, 'x'})},
    {"Disconnect", EncodeDisconnect(6), Join(Header(0x10), {0x06, 0, 0, 0})},
    {"AnticheatEmpty", EncodeAnticheat({}), Join(Header(0x95), {0, 0, 0, 0})},
    {"AnticheatOneFile", EncodeAnticheat({{1, 2, 3, 0x04030201}}),
     Join(Header(0x95), {0x01, 0, 0, 0, 0x01, 0, 0, 0, 0x02, 0, 0, 0, 0x03, 0, 0, 0, 0x01, 0x02, 0x03, 0x04})},
};

class EncodeTest : public ::testing::TestWithParam<EncodeCase>
{
};

TEST_P(EncodeTest, MatchesTheTable)
{
    // Compares whole vectors, so a missing or extra trailing byte fails just as a wrong byte does.
    EXPECT_EQ(GetParam().encoded, GetParam().expected);
}

// The name generator shows each case under its own name, which GoogleTest needs to be unique and
// made only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Messages, EncodeTest, ::testing::ValuesIn(kEncodeCases),
                         [](const ::testing::TestParamInfo<EncodeCase>& info) { return std::string(info.param.name); });

TEST(EncodeLengthTest, LongPasswordGetsATwoByteLength)
{
    tConnectRequest request = MakeConnect();
    // Sets a 300-character password, which no longer fits the single length byte the Connect case
    // shows; bytes[28] is the first byte after the 8-byte frame and the five 32-bit words that
    // come before the password.
    request.password.assign(300, 'x');
    const Bytes bytes = EncodeConnect(request);
    ASSERT_GT(bytes.size(), 30u);
    // The low seven bits are 0x2C, and with the continuation bit 0x80 set they give 0xAC; the
    // rest, 300 >> 7 = 2, follows as the second byte 0x02.
    EXPECT_EQ(bytes[28], 0xAC); // 300 = 0b10_0101100
    EXPECT_EQ(bytes[29], 0x02);
}

// Decoding: each case is the payload bytes and the one-line description the client prints.
struct DecodeCase
{
    const char* name;
    // The id is given separately because DescribeMessage takes the payload without its frame.
    uint32_t id;
    Bytes payload;
    std::string expected;
};

// GoogleTest prints the case by its name, not its bytes.
void PrintTo(const DecodeCase& c, std::ostream* os)
{
    *os << c.name;
}

// ConnectAccepted reads a 32-bit index, a 16-bit port (F0 55 = 0x55F0 = 22000), a url behind a
// one-byte length and 0x0064 = 100 for sync. Chat prints its colour as the little-endian word 00
// FF 00 FF = 0xff00ff00. An empty server name still keeps the trailing space, and an id with no
// decoder is described by its id and byte count.
const DecodeCase kDecodeCases[] = {
    {"ConnectAccepted",
     MSG_CONNECT_ACCEPTED,
     {0x02, 0, 0, 0, 0xF0, 0x55, 0x03, 'u', 'r', 'l', 0x64, 0x00, 0x00, 0x01},
     "CONNECT_ACCEPTED index=2 http=22000 url=url sync=100ms method=1"},
    {"Chat", MSG_CHAT, {0x02, 0, 0, 0, 0x00, 0xFF, 0x00, 0xFF, 'h', 'i'}, "CHAT colour=0xff00ff00 text=hi"},
    {"GameMode", MSG_GAME_MODE, {0x04, 'F', 'r', 'e', 'e'}, "GAME_MODE Free"},
    {"ServerName", MSG_SERVER_NAME, {0x00}, "SERVER_NAME "},
    {"AnticheatRequest", MSG_ANTICHEAT, {0x01, 0, 0, 0, 0x05, 'a', '.', 'd', 'a', 't'}, "ANTICHEAT files=1 a.dat"},
    {"Cvars",
     MSG_CVARS,
     {0x01, 0x00, 0x0B, 0x04, 'n', 'a', 'm', 'e', 0x05, 'v', 'a', 'l', 'u', 'e'},
     "CVARS count=1 name=value"},
    {"ClientListConsole",
     MSG_CLIENT_LIST,
     {0x01, 0x00, 0x20, 0x00, 0xFF, 0,   0,   0,   0x03, 0x03, 0xFF, 0xFF,
      0xFF, 0xFF, 0x07, 'C',  'o',  'n', 's', 'o', 'l',  'e',  0x00, 0x00},
     "CLIENT_LIST max=32 [255 Console game=3 player=-1 admin console]"},
    {"ClientAddWithData",
     MSG_CLIENT_ADD,
     {0x01, 0x00, 0x00, 0,    0,   0,   0x00, 0x03, 0x07, 0,    0,    0, 0x03, 'B', 'o',
      'b',  0x01, 0x00, 0x05, 's', 'c', 'o',  'r',  'e',  0x04, 0x0A, 0, 0,    0},
     "CLIENT_ADD [0 Bob game=3 player=7 score=10]"},
    {"ClientRemove", MSG_CLIENT_REMOVE, {0x01, 0x00, 0x04, 0, 0, 0}, "CLIENT_REMOVE index=4"},
    {"Player", MSG_PLAYER, {0xFF, 0xFF, 0xFF, 0xFF}, "PLAYER id=-1"},
    {"ClientUpdate", MSG_CLIENT_UPDATE, {0x01, 0x00, 0x01, 0, 0, 0, 0x01}, "CLIENT_UPDATE index=1 flags=1"},
    {"ClientDataString",
     MSG_CLIENT_DATA,
     {0x01, 0x00, 0x02, 0, 0, 0, 0x01, 0x00, 0x03, 'k', 'e', 'y', 0x02, 0x02, 'o', 'k'},
     "CLIENT_DATA index=2 key=\"ok\""},
    {"ClientDataRemoved",
     MSG_CLIENT_DATA,
     {0x01, 0x00, 0x02, 0, 0, 0, 0x01, 0x00, 0x03, 'k', 'e', 'y', 0x00},
     "CLIENT_DATA index=2 key=null"},
    {"ClientDataClear", MSG_CLIENT_DATA_CLEAR, {0x01, 0x00, 0x05, 0, 0, 0}, "CLIENT_DATA_CLEAR index=5"},
    {"ClientPlayer", MSG_CLIENT_PLAYER, {0x01, 0x00, 0x05, 0, 0, 0, 0x09, 0, 0, 0}, "CLIENT_PLAYER index=5 player=9"},
    {"JoinComplete", MSG_JOIN_COMPLETE, {}, "JOIN_COMPLETE"},
    {"ResourceStartNone", MSG_RESOURCE_START, {0, 0, 0, 0}, "RESOURCE_START count=0"},
    {"ResourceStartBare",
     MSG_RESOURCE_START,
     {0x01, 0, 0, 0, 0x01, 'r', 0, 0, 0, 0, 0, 0, 0, 0},
     "RESOURCE_START count=1 [r]"},
    {"ResourceStartScriptAndFile",
     MSG_RESOURCE_START,
     {0x01, 0,    0, 0, 0x01, 'r',  0x01, 0,   0,   0,    0x01, 0x03, 'c',  '.', 'l', 0x02, 0,    0,    0,    'h',
      'i',  0x01, 0, 0, 0,    0x03, 'a',  '.', 't', 0x02, 'A',  'B',  0x05, 0,   0,   0,    0x78, 0x56, 0x34, 0x12},
     "RESOURCE_START count=1 [r script=1:c.l:2 file=a.t:AB:5:12345678]"},
    {"ResourceStop", MSG_RESOURCE_STOP, {0x0D, 0xF0, 0xAD, 0x0B}, "RESOURCE_STOP name=0badf00d"},
    {"UnknownId", 200, {1, 2, 3}, "MESSAGE id=200 bytes=3"},
};

// Malformed server messages: each is reported, never read beyond its end.
const DecodeCase kBadDecodeCases[] = {
    {"ShortAccepted", MSG_CONNECT_ACCEPTED, {0x02, 0, 0, 0, 0xF0}, "MALFORMED id=2 bytes=5"},
    {"ChatLengthBeyondEnd", MSG_CHAT, {0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0, 'h'}, "MALFORMED id=6 bytes=9"},
    {"StringLengthBeyondEnd", MSG_GAME_MODE, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 'a'}, "MALFORMED id=17 bytes=6"},
    {"LengthOfSixBytes", MSG_SERVER_NAME, {0x80, 0x80, 0x80, 0x80, 0x80, 0x00}, "MALFORMED id=29 bytes=6"},
    {"CvarEntrySizeWrong", MSG_CVARS, {0x01, 0x00, 0x03, 0x01, 'n', 0x01, 'v'}, "MALFORMED id=30 bytes=7"},
    {"ManyAnticheatFiles", MSG_ANTICHEAT, {0xFF, 0xFF, 0xFF, 0xFF}, "MALFORMED id=149 bytes=4"},
    {"ClientAddCountTwo",
     MSG_CLIENT_ADD,
     {0x02, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     "MALFORMED id=20 bytes=15"},
    {"ResourceScriptBeyondEnd",
     MSG_RESOURCE_START,
     {0x01, 0, 0, 0, 0x01, 'r', 0x01, 0, 0, 0, 0x01, 0x00, 0xFF, 0xFF, 0, 0, 'x'},
     "MALFORMED id=8 bytes=17"},
    {"ResourceCountBeyondRecords",
     MSG_RESOURCE_START,
     {0x02, 0, 0, 0, 0x00, 0, 0, 0, 0, 0, 0, 0, 0},
     "MALFORMED id=8 bytes=13"},
    {"ResourceTrailingBytes", MSG_RESOURCE_START, {0, 0, 0, 0, 0x01}, "MALFORMED id=8 bytes=5"},
    {"ResourceStopShort", MSG_RESOURCE_STOP, {0x01, 0x02}, "MALFORMED id=9 bytes=2"},
    {"ClientListShort", MSG_CLIENT_LIST, {0x02, 0x00, 0x20, 0x00}, "MALFORMED id=19 bytes=4"},
    {"DataKindNotSerialisable",
     MSG_CLIENT_DATA,
     {0x01, 0x00, 0x02, 0, 0, 0, 0x01, 0x00, 0x01, 'k', 0x07},
     "MALFORMED id=24 bytes=11"},
};

class DecodeTest : public ::testing::TestWithParam<DecodeCase>
{
};

TEST_P(DecodeTest, DescribesWhatTheTableSays)
{
    // Only the returned line is checked. Every payload, however malformed, must yield one.
    EXPECT_EQ(DescribeMessage(GetParam().id, GetParam().payload), GetParam().expected);
}

// Kept in a variable because both instantiations below name their cases the same way.
auto DecodeName = [](const ::testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); };
INSTANTIATE_TEST_SUITE_P(Good, DecodeTest, ::testing::ValuesIn(kDecodeCases), DecodeName);
// Malformed payloads run through the same body and must come out as MALFORMED with their id and
// length. LengthOfSixBytes is refused for a length of six bytes even though its last byte ends it.
// ResourceTrailingBytes is refused for one byte left over after a complete zero-count message.
INSTANTIATE_TEST_SUITE_P(Bad, DecodeTest, ::testing::ValuesIn(kBadDecodeCases), DecodeName);

// Values: tag and payload as the argument table lays them out.
struct ValueCase
{
    const char* name;
    Bytes input;
    std::string expected;
};

// GoogleTest prints the case by its name, not its bytes.
void PrintTo(const ValueCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each input is a tag byte and its payload. Integer is the word FFFFFFFE = -2, Float the bits
// 0x3FC00000 = 1.5, Double 0x4004000000000000 = 2.5 and LongInteger 2^32. The array's count byte 3
// is followed by three tags that have no payload.
const ValueCase kValueCases[] = {
    {"True", {0x01, 0x01}, "true"},
    {"BooleanAnyNonZero", {0x01, 0x07}, "true"},
    {"Integer", {0x04, 0xFE, 0xFF, 0xFF, 0xFF}, "-2"},
    {"Float", {0x05, 0x00, 0x00, 0xC0, 0x3F}, "1.5"},
    {"Element", {0x06, 0x0C, 0, 0, 0}, "element(12)"},
    {"LongInteger", {0x0F, 0, 0, 0, 0, 0x01, 0, 0, 0}, "4294967296"},
    {"Double", {0x10, 0, 0, 0, 0, 0, 0, 0x04, 0x40}, "2.5"},
    {"NullUndefinedFunctionArray", {0x11, 0x03, 0x00, 0x0C, 0x13}, "[null, undefined, function]"},
    {"Map", {0x12, 0x01, 0x04, 0x01, 'a', 0x01, 0, 0, 0}, "{a: 1}"},
    {"EmptyMap", {0x12, 0x00}, "{}"},
    {"Bytes", {0x15, 0x02, 0x00, 0x01}, "bytes(2)"},
    {"Vector3", {0x09, 0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0, 0, 0x40, 0x40}, "kind9(1, 2, 3)"},
};

// These are refused for their tag alone or because the bytes end early. ShortInteger has one of
// its four payload bytes, and ArrayShort promises two elements but holds one.
const ValueCase kBadValueCases[] = {
    {"Reserved", {0x03}, ""},    {"NativeObject", {0x07}, ""},       {"LuaRef", {0x0D}, ""},
    {"BeyondTable", {0x16}, ""}, {"ShortInteger", {0x04, 0x01}, ""}, {"ArrayShort", {0x11, 0x02, 0x00}, ""},
};

class ValueTest : public ::testing::TestWithParam<ValueCase>
{
};

TEST_P(ValueTest, ReadsTheWholeValue)
{
    CWireReader reader(GetParam().input);
    tValue value;
    ASSERT_TRUE(ReadValue(reader, value));
    // A successful read must use up exactly the input, so a reader that skips too few payload
    // bytes fails here even when the description matches.
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(DescribeValue(value), GetParam().expected);
}

class BadValueTest : public ::testing::TestWithParam<ValueCase>
{
};

TEST_P(BadValueTest, IsRefused)
{
    CWireReader reader(GetParam().input);
    tValue value;
    // Only the return value is checked; what the value holds after a refusal is not.
    EXPECT_FALSE(ReadValue(reader, value));
}

auto ValueName = [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); };
INSTANTIATE_TEST_SUITE_P(Values, ValueTest, ::testing::ValuesIn(kValueCases), ValueName);
INSTANTIATE_TEST_SUITE_P(Values, BadValueTest, ::testing::ValuesIn(kBadValueCases), ValueName);

TEST(ValueDepthTest, DeeplyNestedArraysAreRefused)
{
    Bytes nested;
    // One hundred arrays of one element each, closed by a null tag, are valid at every level, so
    // the refusal can come only from a limit on how deep values nest.
    for (int i = 0; i < 100; ++i)
    {
        nested.push_back(0x11);
        nested.push_back(0x01);
    }
    nested.push_back(0x00);
    CWireReader reader(nested);
    tValue value;
    EXPECT_FALSE(ReadValue(reader, value));
}

TEST(FrameTest, UnframeRefusesShortOrForeignPackets)
{
    uint32_t id = 0;
    Bytes payload;
    // A frame followed by one byte unframes to id 0x0E = 14, with that byte as the payload.
    ASSERT_TRUE(Unframe(Join(Header(0x0E), {0xAA}), id, payload));
    EXPECT_EQ(id, 14u);
    EXPECT_EQ(payload, Bytes{0xAA});
    // Seven bytes, one short of a frame, and then a full frame whose fourth fixed byte differs;
    // both must be refused.
    EXPECT_FALSE(Unframe({0x02, 0x34, 0x52, 0x54, 0x0E, 0, 0}, id, payload));
    EXPECT_FALSE(Unframe({0x02, 0x34, 0x52, 0x55, 0x0E, 0, 0, 0}, id, payload));
}
} // namespace
