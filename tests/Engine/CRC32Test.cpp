/*
 * Checks CRC32Hash against fixed expected values in three forms: as a one-step hash of text, as a
 * running hash fed one byte at a time, and over streams. The text forms stop at the given length
 * or at a zero byte, whichever comes first, and can fold ASCII upper case to lower before hashing.
 * The running object keeps its value across GetHash calls until Clear resets it. The stream form
 * hashes from the current position to the end and leaves the stream there.
 */
#include "Engine/CRC32.h"
#include "Engine/MemoryStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace Tarnwell3D;

namespace
{

struct Case
{
    const char* name;
    const char* text;
    size_t length;
    bool lowerCase;
    uint32_t expected;
};

// GoogleTest prints the case by its name, not its bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

const std::string kLongUpper(300, 'A'); // longer than the folding buffer, so the text arrives in runs

// SIZE_MAX sets no length limit, so the text ends at its zero byte. ZeroEndsBeforeLength and
// LengthEndsBeforeZero both hash "abc" and share its value, as does "ABC" once folded. A null text
// gives 0, the same as an empty one.
const Case kCases[] = {
    {"CheckValue", "123456789", SIZE_MAX, false, 0xCBF43926u},
    {"Empty", "", SIZE_MAX, false, 0u},
    {"NullText", nullptr, SIZE_MAX, true, 0u},
    {"ZeroLength", "abc", 0, false, 0u},
    {"ZeroEndsBeforeLength", "abc", 10, false, 0x352441C2u},
    {"LengthEndsBeforeZero", "abcdef", 3, false, 0x352441C2u},
    {"UpperNotFolded", "ABC", SIZE_MAX, false, 0xA3830348u},
    {"UpperFolded", "ABC", SIZE_MAX, true, 0x352441C2u},
    {"ResourceFolded", "Resource", SIZE_MAX, true, 0xBC91F416u},
    {"ResourceNotFolded", "Resource", SIZE_MAX, false, 0x45E79640u},
    {"HighByteNeverFolded", "\xC0", SIZE_MAX, true, 0x49662D3Du},
    {"EngineIdLua", "Lua", SIZE_MAX, false, 0xEE3C71CBu},
    {"EngineIdSpiderMonkey", "SpiderMonkey", SIZE_MAX, false, 0x071F870Au},
    {"EngineIdSquirrel", "Squirrel", SIZE_MAX, false, 0xF1941F25u},
    {"LongFoldedName", kLongUpper.c_str(), SIZE_MAX, true, 0x89971909u},
};

class CRC32KeyTest : public testing::TestWithParam<Case>
{
};

TEST_P(CRC32KeyTest, OneStepKey)
{
    const Case& c = GetParam();
    EXPECT_EQ(CRC32Hash::GetHash(c.text, c.length, c.lowerCase), c.expected);
}

TEST_P(CRC32KeyTest, ByteAtATimeMatchesOneStep)
{
    const Case& c = GetParam();
    CRC32Hash hash;
    // The loop applies the same stop rules as the one-step form, so every case must give the same
    // value, including null text, which adds no bytes at all.
    for (size_t i = 0; c.text != nullptr && i < c.length && c.text[i] != '\0'; ++i)
        hash.AddString(c.text + i, 1, c.lowerCase);
    EXPECT_EQ(hash.GetHash(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Keys, CRC32KeyTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// Hashing "12345" and then "6789" gives the same value as hashing all nine digits at once. GetHash
// leaves the running state as it was, and Clear returns it to the empty value 0.
TEST(CRC32HashTest, GetHashLeavesTheRunningValueSoMoreMayFollow)
{
    CRC32Hash hash;
    hash.AddString("12345", false);
    uint32_t partial = hash.GetHash();
    EXPECT_EQ(partial, hash.GetHash());
    hash.AddBytes(reinterpret_cast<const uint8_t*>("6789"), 4);
    EXPECT_EQ(hash.GetHash(), 0xCBF43926u);
    hash.Clear();
    EXPECT_EQ(hash.GetHash(), 0u);
}

TEST(CRC32HashTest, StreamHashCoversPositionToEnd)
{
    const char bytes[] = "xx123456789";
    Strong<Stream> stream = Strong<Stream>::Adopt(new CMemoryStream(bytes, sizeof(bytes) - 1));
    // The stream starts two bytes in, so only the digits are hashed.
    ASSERT_TRUE(stream->Seek(2, SEEK_SET));
    EXPECT_EQ(CRC32Hash::GetHash(stream.Get()), 0xCBF43926u);
    EXPECT_EQ(stream->Tell(), long(sizeof(bytes) - 1));
    // After the first hash the stream sits at its end, so a second hash sees no bytes. A null
    // stream also gives 0.
    EXPECT_EQ(CRC32Hash::GetHash(stream.Get()), 0u); // nothing left to read
    EXPECT_EQ(CRC32Hash::GetHash(static_cast<Stream*>(nullptr)), 0u);
}

TEST(CRC32HashTest, StreamLongerThanOneBlock)
{
    // Just over one mebibyte of varied bytes is hashed as a stream and compared with AddBytes over
    // the same data, so the stream form must join its reads correctly.
    std::string content((size_t(1) << 20) + 7, '\0');
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = char(i * 31 + 7);
    CRC32Hash expected;
    expected.AddBytes(reinterpret_cast<const uint8_t*>(content.data()), content.size());
    Strong<Stream> stream = Strong<Stream>::Adopt(new CMemoryStream(content.data(), content.size()));
    EXPECT_EQ(CRC32Hash::GetHash(stream.Get()), expected.GetHash());
}

} // namespace
