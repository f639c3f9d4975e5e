// The binary encoding as bytes: 7-bit lengths, strings and little-endian numbers.
#include "Engine/BinaryWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Engine/MemoryStream.h"
#include "Engine/UnlimitedStream.h"

using namespace Tarnwell3D;

namespace
{

using Bytes = std::vector<unsigned char>;

Bytes ContentOf(CUnlimitedStream* stream)
{
    // The copy covers everything the stream holds, from its start to its length, whatever its
    // current position.
    return Bytes(stream->GetData(), stream->GetData() + stream->GetLength());
}

struct SevenBitCase
{
    const char* name;
    int value;
    Bytes expected;
};

// GoogleTest prints the case by its name, not its bytes.
void PrintTo(const SevenBitCase& c, std::ostream* os)
{
    *os << c.name;
}

// The table pins the boundaries: 127 is the largest one-byte value, and 128 and 16384 are the
// first values needing two and three bytes. Negative values are encoded from their 32-bit pattern,
// so -1 takes all five bytes. INT32_MAX ends in 0x07 because its last three bits are all that
// reach the fifth byte.
const SevenBitCase kSevenBitCases[] = {
    {"Zero", 0, {0x00}},
    {"OneByteMax", 127, {0x7F}},
    {"TwoBytesMin", 128, {0x80, 0x01}},
    {"ThreeHundred", 300, {0xAC, 0x02}},
    {"TwoBytesMax", 16383, {0xFF, 0x7F}},
    {"ThreeBytesMin", 16384, {0x80, 0x80, 0x01}},
    {"IntMax", INT32_MAX, {0xFF, 0xFF, 0xFF, 0xFF, 0x07}},
    {"MinusOne", -1, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
};

class SevenBitWriteTest : public testing::TestWithParam<SevenBitCase>
{
};

TEST_P(SevenBitWriteTest, EncodesAndSizes)
{
    const SevenBitCase& c = GetParam();
    Strong<CUnlimitedStream> stream = Strong<CUnlimitedStream>::Adopt(new CUnlimitedStream());
    CBinaryWriter writer(stream);
    ASSERT_TRUE(writer.Write7BitEncodedInt(c.value));
    EXPECT_EQ(ContentOf(stream), c.expected);
    // The size function is checked against the bytes actually written for the same value.
    EXPECT_EQ(CBinaryWriter::Get7BitEncodedIntSize(c.value), c.expected.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, SevenBitWriteTest, testing::ValuesIn(kSevenBitCases),
                         [](const testing::TestParamInfo<SevenBitCase>& info) { return std::string(info.param.name); });

struct StringCase
{
    const char* name;
    const char* text;
    size_t length;
    Bytes expected;
};

// GoogleTest prints the case by its name, not its bytes.
void PrintTo(const StringCase& c, std::ostream* os)
{
    *os << c.name;
}

// A null text is written as an empty string whatever length is passed. Embedded zeros and
// non-ASCII bytes are copied as given, and the prefix counts bytes, not characters.
const StringCase kStringCases[] = {
    {"Empty", "", 0, {0x00}},
    {"NullWithLength", nullptr, 5, {0x00}},
    {"Short", "abc", 3, {0x03, 'a', 'b', 'c'}},
    {"EmbeddedZero", "a\0b", 3, {0x03, 'a', 0x00, 'b'}},
    {"Utf8AsIs", "\xC3\xA9", 2, {0x02, 0xC3, 0xA9}},
};

class StringWriteTest : public testing::TestWithParam<StringCase>
{
};

TEST_P(StringWriteTest, WritesLengthThenBytes)
{
    const StringCase& c = GetParam();
    Strong<CUnlimitedStream> stream = Strong<CUnlimitedStream>::Adopt(new CUnlimitedStream());
    CBinaryWriter writer(stream);
    ASSERT_TRUE(writer.WriteString(c.text, c.length));
    EXPECT_EQ(ContentOf(stream), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, StringWriteTest, testing::ValuesIn(kStringCases),
                         [](const testing::TestParamInfo<StringCase>& info) { return std::string(info.param.name); });

// 200 is 0x48 plus 1 times 128. The first byte is 0x48 with the continuation bit set, 0xC8, and
// the second byte is 1, so the string takes 2 + 200 = 202 bytes. The one-argument WriteString
// takes its length from the terminating zero.
TEST(BinaryWriterTest, LongStringGetsAMultiByteLength)
{
    Strong<CUnlimitedStream> stream = Strong<CUnlimitedStream>::Adopt(new CUnlimitedStream());
    CBinaryWriter writer(stream);
    std::string text(200, 'x');
    ASSERT_TRUE(writer.WriteString(text.c_str()));
    EXPECT_EQ(stream->GetLength(), 202);
    EXPECT_EQ(stream->GetData()[0], 0xC8);
    EXPECT_EQ(stream->GetData()[1], 0x01);
    EXPECT_EQ(CBinaryWriter::GetStringSize(200), 202u);
}

TEST(BinaryWriterTest, NumbersAreLittleEndianWhateverTheHost)
{
    Strong<CUnlimitedStream> stream = Strong<CUnlimitedStream>::Adopt(new CUnlimitedStream());
    CBinaryWriter writer(stream);
    writer.WriteUInt16(0x0102);
    writer.WriteInt32(-2);
    writer.WriteInt64(0x0102030405060708LL);
    writer.WriteSingle(1.0f);
    writer.WriteDouble(-2.0);
    writer.WriteBoolean(true);
    writer.WriteBoolean(false);
    // 0x0102 is stored low byte first, -2 becomes FE FF FF FF, and the 64-bit value appears
    // reversed. 1.0f is the IEEE-754 pattern 0x3F800000, stored low byte first. -2.0 is seven zero
    // bytes then 0xC0. The booleans become the single bytes 1 and 0.
    const Bytes expected = {0x02, 0x01, 0xFE, 0xFF, 0xFF, 0xFF, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,
                            0x00, 0x00, 0x80, 0x3F, 0,    0,    0,    0,    0,    0,    0x00, 0xC0, 0x01, 0x00};
    EXPECT_EQ(ContentOf(stream), expected);
}

TEST(BinaryWriterTest, ArrayFormsWriteValueAfterValue)
{
    Strong<CUnlimitedStream> stream = Strong<CUnlimitedStream>::Adopt(new CUnlimitedStream());
    CBinaryWriter writer(stream);
    const uint16_t shorts[] = {1, 0x0203};
    const float singles[] = {1.0f};
    ASSERT_TRUE(writer.WriteUInt16(shorts, 2));
    ASSERT_TRUE(writer.WriteSingle(singles, 1));
    // The counted forms write each element in turn with no count prefix: 1 as 01 00, 0x0203 as 03
    // 02, then 1.0f.
    EXPECT_EQ(ContentOf(stream), (Bytes{0x01, 0x00, 0x03, 0x02, 0x00, 0x00, 0x80, 0x3F}));
}

TEST(BinaryWriterTest, AShortStreamFails)
{
    unsigned char data[3];
    // This stream is a fixed three-byte buffer.
    Strong<CMemoryStream> stream = Strong<CMemoryStream>::Adopt(new CMemoryStream(data, 3, false, true));
    CBinaryWriter writer(stream);
    // A 32-bit value needs four bytes and cannot fit. The 16-bit value fits, and then "ab" needs a
    // one-byte prefix plus two bytes, more than the buffer has left.
    EXPECT_FALSE(writer.WriteUInt32(1));
    EXPECT_TRUE(writer.WriteUInt16(1));
    EXPECT_FALSE(writer.WriteString("ab"));
}

} // namespace
