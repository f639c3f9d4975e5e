// Reading the binary encoding back, and refusing malformed input without allocating for it.
#include "Engine/BinaryReader.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Engine/BinaryWriter.h"
#include "Engine/MemoryStream.h"
#include "Engine/UnlimitedStream.h"

using namespace Tarnwell3D;

namespace
{

using Bytes = std::vector<unsigned char>;

// The bytes must outlive the stream.
Strong<CMemoryStream> StreamOver(const Bytes& bytes)
{
    return Strong<CMemoryStream>::Adopt(new CMemoryStream(bytes.data(), bytes.size()));
}

struct SevenBitReadCase
{
    const char* name;
    Bytes input;
    int expected;
};

// GoogleTest prints the case by its name, not its bytes.
void PrintTo(const SevenBitReadCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each byte carries seven bits, lowest group first, and a set high bit means another byte follows.
// For example, {0xAC, 0x02} is 0x2C (44) plus 2 shifted left by 7 (256), which gives 300. The
// fifth byte's low four bits fill bits 28 to 31, so 0x0F there sets the sign bit: four 0x80 bytes
// then 0x0F give 0xF0000000, which is -268435456. A non-minimal zero is accepted.
const SevenBitReadCase kSevenBitReads[] = {
    {"OneByte", {0x7F}, 127},
    {"TwoBytes", {0x80, 0x01}, 128},
    {"ThreeHundred", {0xAC, 0x02}, 300},
    {"FiveBytesMinusOne", {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, -1},
    {"FiveBytesLeadingContinuations", {0x80, 0x80, 0x80, 0x80, 0x0F}, -268435456},
    {"NonMinimalZero", {0x80, 0x00}, 0},
};

class SevenBitReadTest : public testing::TestWithParam<SevenBitReadCase>
{
};

TEST_P(SevenBitReadTest, Decodes)
{
    const SevenBitReadCase& c = GetParam();
    Strong<CMemoryStream> stream = StreamOver(c.input);
    CBinaryReader reader(stream);
    int value = 0;
    ASSERT_TRUE(reader.Read7BitEncodedInt(&value));
    EXPECT_EQ(value, c.expected);
    // No bytes remaining proves the decoder took exactly the case's bytes, continuation bytes
    // included, and nothing more.
    EXPECT_EQ(stream->GetRemaining(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, SevenBitReadTest, testing::ValuesIn(kSevenBitReads),
                         [](const testing::TestParamInfo<SevenBitReadCase>& info)
                         { return std::string(info.param.name); });

struct BadInputCase
{
    const char* name;
    Bytes input;
};

// GoogleTest prints the case by its name, not its bytes.
void PrintTo(const BadInputCase& c, std::ostream* os)
{
    *os << c.name;
}

// In the second case, a fifth byte with its continuation bit set would require a sixth byte. The
// other two cases run out of data, one at once and one after a continuation byte.
const BadInputCase kBadSevenBit[] = {
    {"Empty", {}},
    {"SixthByteNeeded", {0x80, 0x80, 0x80, 0x80, 0x80}},
    {"CutAfterContinuation", {0x80}},
};

class SevenBitBadReadTest : public testing::TestWithParam<BadInputCase>
{
};

TEST_P(SevenBitBadReadTest, Fails)
{
    Strong<CMemoryStream> stream = StreamOver(GetParam().input);
    CBinaryReader reader(stream);
    int value;
    EXPECT_FALSE(reader.Read7BitEncodedInt(&value));
}

INSTANTIATE_TEST_SUITE_P(Cases, SevenBitBadReadTest, testing::ValuesIn(kBadSevenBit),
                         [](const testing::TestParamInfo<BadInputCase>& info) { return std::string(info.param.name); });

// Length prefixes claiming more than the stream holds; none may allocate or overflow.
const BadInputCase kBadStrings[] = {
    {"Empty", {}},
    {"MinusOnePrefix", {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
    {"IntMaxPrefix", {0xFF, 0xFF, 0xFF, 0xFF, 0x07, 'a'}},
    {"OneShort", {0x04, 'a', 'b', 'c'}},
    {"PrefixNeverEnds", {0x80, 0x80, 0x80, 0x80, 0x80, 'a'}},
};

class StringBadReadTest : public testing::TestWithParam<BadInputCase>
{
};

TEST_P(StringBadReadTest, FailsWithNull)
{
    Strong<CMemoryStream> stream = StreamOver(GetParam().input);
    CBinaryReader reader(stream);
    // Length starts at 77, so the test can check that a failed read returns null and also leaves
    // the output untouched.
    size_t length = 77;
    EXPECT_EQ(reader.ReadString(&length), nullptr);
    EXPECT_EQ(length, 77u);
}

INSTANTIATE_TEST_SUITE_P(Cases, StringBadReadTest, testing::ValuesIn(kBadStrings),
                         [](const testing::TestParamInfo<BadInputCase>& info) { return std::string(info.param.name); });

// Four strings are written back to back, the stream is rewound, and they are read in the same
// order. The 20000-character text needs a three-byte length prefix, because 16384 is the first
// value that needs three. Each read must return the exact bytes, including the zero inside "a\0b",
// followed by a terminating zero, and its buffer is released with GFree.
TEST(BinaryReaderTest, StringsRoundTripWithEmbeddedZeros)
{
    Strong<CUnlimitedStream> stream = Strong<CUnlimitedStream>::Adopt(new CUnlimitedStream());
    CBinaryWriter writer(stream);
    std::string longText(20000, 'q');
    const std::string texts[] = {"", "abc", std::string("a\0b", 3), longText};
    for (const std::string& text : texts)
        ASSERT_TRUE(writer.WriteString(text.data(), text.size()));
    stream->Rewind();
    CBinaryReader reader(stream);
    for (const std::string& text : texts)
    {
        size_t length = 0;
        char* read = reader.ReadString(&length);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(std::string(read, length), text);
        EXPECT_EQ(read[length], '\0');
        GFree(read);
    }
}

TEST(BinaryReaderTest, ReadLengthRefusesCountsBeyondTheRemainingBytes)
{
    // The input is a prefix of 3 followed by three bytes, then a prefix of 2 followed by only one
    // byte.
    const Bytes input = {0x03, 1, 2, 3, 0x02, 9};
    Strong<CMemoryStream> stream = StreamOver(input);
    CBinaryReader reader(stream);
    size_t length = 0;
    ASSERT_TRUE(reader.ReadLength(&length));
    EXPECT_EQ(length, 3u);
    // ReadLength consumed only the prefix byte, which leaves 1, 2, 3, 0x02 and 9, so five bytes
    // remain.
    EXPECT_EQ(reader.GetRemaining(), 5u);
    stream->Seek(4, SEEK_SET);
    // Offset 4 is the 0x02 prefix. After reading it one byte remains, fewer than the 2 claimed, so
    // the length is refused.
    EXPECT_FALSE(reader.ReadLength(&length));
}

TEST(BinaryReaderTest, EveryNumericTypeRoundTrips)
{
    Strong<CUnlimitedStream> stream = Strong<CUnlimitedStream>::Adopt(new CUnlimitedStream());
    CBinaryWriter writer(stream);
    ASSERT_TRUE(writer.WriteUInt8(0xFF) && writer.WriteInt8(INT8_MIN));
    ASSERT_TRUE(writer.WriteUInt16(0xFFFE) && writer.WriteInt16(INT16_MIN));
    ASSERT_TRUE(writer.WriteUInt32(0xFFFFFFFEu) && writer.WriteInt32(INT32_MIN));
    ASSERT_TRUE(writer.WriteUInt64(UINT64_MAX - 1) && writer.WriteInt64(INT64_MIN));
    ASSERT_TRUE(writer.WriteSingle(-FLT_MAX) && writer.WriteDouble(DBL_MIN));
    ASSERT_TRUE(writer.WriteBoolean(true));
    // The widths sum to 43 bytes, which shows that every type is stored at its fixed size with no
    // tags or padding.
    ASSERT_EQ(stream->GetLength(), 1 + 1 + 2 + 2 + 4 + 4 + 8 + 8 + 4 + 8 + 1);
    const unsigned char truthy = 7; // any non-zero byte reads as true
    // A raw 7 follows the writer's boolean, so the second ReadBoolean reads a byte the writer
    // never produces. Unlike the other reads, ReadBoolean takes a reference.
    stream->Write(&truthy, 1);
    stream->Rewind();

    CBinaryReader reader(stream);
    uint8_t u8;
    int8_t i8;
    uint16_t u16;
    int16_t i16;
    uint32_t u32;
    int32_t i32;
    uint64_t u64;
    int64_t i64;
    float f;
    double d;
    bool b1, b2;
    ASSERT_TRUE(reader.ReadUInt8(&u8) && reader.ReadInt8(&i8));
    ASSERT_TRUE(reader.ReadUInt16(&u16) && reader.ReadInt16(&i16));
    ASSERT_TRUE(reader.ReadUInt32(&u32) && reader.ReadInt32(&i32));
    ASSERT_TRUE(reader.ReadUInt64(&u64) && reader.ReadInt64(&i64));
    ASSERT_TRUE(reader.ReadSingle(&f) && reader.ReadDouble(&d));
    ASSERT_TRUE(reader.ReadBoolean(b1) && reader.ReadBoolean(b2));
    EXPECT_EQ(u8, 0xFF);
    EXPECT_EQ(i8, INT8_MIN);
    EXPECT_EQ(u16, 0xFFFE);
    EXPECT_EQ(i16, INT16_MIN);
    EXPECT_EQ(u32, 0xFFFFFFFEu);
    EXPECT_EQ(i32, INT32_MIN);
    EXPECT_EQ(u64, UINT64_MAX - 1);
    EXPECT_EQ(i64, INT64_MIN);
    EXPECT_EQ(f, -FLT_MAX);
    EXPECT_EQ(d, DBL_MIN);
    EXPECT_TRUE(b1);
    EXPECT_TRUE(b2);
    // The two booleans used up all 44 bytes, so a further read has nothing left and fails.
    EXPECT_FALSE(reader.ReadBoolean(b1));
}

TEST(BinaryReaderTest, VectorsAreThreeSinglesInOrder)
{
    Strong<CUnlimitedStream> stream = Strong<CUnlimitedStream>::Adopt(new CUnlimitedStream());
    CBinaryWriter writer(stream);
    const CVector3D vectors[] = {{1.0f, -2.5f, 3.0f}, {0.0f, 0.0f, 1e30f}};
    ASSERT_TRUE(writer.WriteVector3D(vectors, 2));
    ASSERT_EQ(stream->GetLength(), 24);
    // Two vectors take 24 bytes, three 4-byte singles each. Offset 4 is the second single of the
    // first vector, so reading -2.5 there proves the x, y, z order.
    stream->Seek(4, SEEK_SET);
    CBinaryReader reader(stream);
    float y;
    ASSERT_TRUE(reader.ReadSingle(&y));
    EXPECT_EQ(y, -2.5f);
    stream->Rewind();
    CVector3D read[2];
    ASSERT_TRUE(reader.ReadVector3D(read, 2));
    EXPECT_EQ(read[0], vectors[0]);
    EXPECT_EQ(read[1], vectors[1]);
    // Reading both vectors after the rewind consumed all 24 bytes, so one more vector fails.
    EXPECT_FALSE(reader.ReadVector3D(read, 1));
}

TEST(BinaryReaderTest, CountedReadsTakeConsecutiveValuesAndFailShort)
{
    // The first four bytes are the little-endian values 1 and 2. The fifth byte is a lone extra
    // byte, too short for another 16-bit value.
    const Bytes input = {0x01, 0x00, 0x02, 0x00, 0x03};
    Strong<CMemoryStream> stream = StreamOver(input);
    CBinaryReader reader(stream);
    uint16_t values[2];
    ASSERT_TRUE(reader.ReadUInt16(values, 2));
    EXPECT_EQ(values[0], 1);
    EXPECT_EQ(values[1], 2);
    EXPECT_FALSE(reader.ReadUInt16(values, 1));
}

} // namespace
