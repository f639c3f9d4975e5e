/*
 * Checks CMD5Hash and CSHA256 against fixed digest tables, then covers the SHA-256 side's resets,
 * case-folded input and size-bounded text output. Each table entry is a Case fed to a
 * parameterised suite. The input bytes go in through AddBytes, Final fills a byte array, and the
 * result becomes hex text: lower case through ToLowerHex for MD5, upper case through
 * CSHA256::ToString for SHA-256. CaseName and PrintTo make GoogleTest name and print each instance
 * by its name field, not by an input that can be a million bytes long.
 */
#include "Engine/MD5.h"
#include "Engine/SHA256.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace Tarnwell3D;

namespace
{

// One known-answer vector; its name is also the instance suffix CaseName hands to GoogleTest, so
// it holds only letters and digits.
struct Case
{
    const char* name;
    std::string input;
    const char* expected;
};

// GoogleTest prints the case by its name, not its bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// Each byte becomes two lower-case hex digits, so 16 MD5 bytes give 32 characters. pair has room
// for the two digits plus the terminator snprintf writes, and %02x pads, so 0x0a becomes 0a rather
// than a.
std::string ToLowerHex(const uint8_t* bytes, size_t count)
{
    std::string text;
    char pair[3];
    for (size_t i = 0; i < count; ++i)
    {
        snprintf(pair, sizeof(pair), "%02x", bytes[i]);
        text += pair;
    }
    return text;
}

// The RFC 1321 test suite.
const Case kMD5Cases[] = {
    {"Empty", "", "d41d8cd98f00b204e9800998ecf8427e"},
    {"A", "a", "0cc175b9c0f1b6a831c399e269772661"},
    {"Abc", "abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"MessageDigest", "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"Alphabet", "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"AlphaNumeric", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"Digits80", "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

// The FIPS 180-2 examples, in the upper-case text form.
const Case kSHA256Cases[] = {
    {"Empty", "", "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"},
    {"Abc", "abc", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
    {"TwoBlocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248D6A61D20638B8E5C026930C3E6039A33CE45964FF2167F6ECEDD419DB06C1"},
    {"MillionA", std::string(1000000, 'a'), "CDC76E5C9914FB9281A1C7E284D73E67F1809A48A497200E046D39CCC7112CD0"},
};

std::string CaseName(const testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

class MD5VectorTest : public testing::TestWithParam<Case>
{
};

// Runs each vector twice through one object, first with AddBytes and the exact length, then with
// AddString with folding off. The inputs hold no zero bytes, so c_str feeds the same bytes, and
// any state left behind by the first Final would break the second comparison.
TEST_P(MD5VectorTest, Digest)
{
    const Case& c = GetParam();
    CMD5Hash hash;
    hash.AddBytes(reinterpret_cast<const uint8_t*>(c.input.data()), c.input.size());
    uint8_t digest[16];
    ASSERT_TRUE(hash.Final(digest));
    EXPECT_EQ(ToLowerHex(digest, sizeof(digest)), c.expected);

    // Final starts a new message: the same object digests the same text again.
    hash.AddString(c.input.c_str(), false);
    ASSERT_TRUE(hash.Final(digest));
    EXPECT_EQ(ToLowerHex(digest, sizeof(digest)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(RFC1321, MD5VectorTest, testing::ValuesIn(kMD5Cases), CaseName);

class SHA256VectorTest : public testing::TestWithParam<Case>
{
};

// The digest is compared as CSHA256::ToString text, which the table gives in upper case.
TEST_P(SHA256VectorTest, DigestText)
{
    const Case& c = GetParam();
    CSHA256 hash;
    hash.AddBytes(reinterpret_cast<const uint8_t*>(c.input.data()), c.input.size());
    CSHA256::Value value;
    ASSERT_TRUE(hash.Final(value));
    EXPECT_EQ(CSHA256::ToString(value), c.expected);
}

INSTANTIATE_TEST_SUITE_P(FIPS180, SHA256VectorTest, testing::ValuesIn(kSHA256Cases), CaseName);

// 'a' through AddByte plus "bc" through AddString make "abc", so the result matches the Abc vector
// at index 1 only if Init threw away "something else".
TEST(SHA256Test, InitDropsWhatWasAdded)
{
    CSHA256 hash;
    hash.AddString("something else", false);
    hash.Init();
    hash.AddByte('a');
    hash.AddString("bc", false);
    CSHA256::Value value;
    ASSERT_TRUE(hash.Final(value));
    EXPECT_EQ(CSHA256::ToString(value), kSHA256Cases[1].expected);
}

// With the second argument true, AddString must digest the mixed-case path exactly as the same
// path written in lower case.
TEST(SHA256Test, FoldedPathEqualsLowerCasePath)
{
    CSHA256 folded;
    folded.AddString("Resources/Race/Client.JS", true);
    CSHA256 lower;
    lower.AddString("resources/race/client.js", false);
    CSHA256::Value a, b;
    ASSERT_TRUE(folded.Final(a));
    ASSERT_TRUE(lower.Final(b));
    EXPECT_EQ(CSHA256::ToString(a), CSHA256::ToString(b));
}

struct BufferCase
{
    const char* name;
    size_t size;
    bool whole;
    const char* expected;
};

// GoogleTest prints the case by its name, not its bytes.
void PrintTo(const BufferCase& c, std::ostream* os)
{
    *os << c.name;
}

// Sizes count the terminating zero. 65 fits all 64 hex digits plus it, so ToString returns true,
// and 80 is simply larger. 64 leaves room for 63 digits, which is why OneShort lacks the last 5. A
// size of 5 keeps E3B0, and 1 holds only the terminator, giving an empty string. Every value is
// the empty input's digest.
const BufferCase kBufferCases[] = {
    {"Exact", 65, true, "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"},
    {"Larger", 80, true, "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"},
    {"OneShort", 64, false, "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B85"},
    {"Tiny", 5, false, "E3B0"},
    {"OnlyTheZero", 1, false, ""},
};

class SHA256BufferTest : public testing::TestWithParam<BufferCase>
{
};

// Hashes nothing and fills the buffer with '#' so any written byte shows. It then checks the
// return flag, the terminated text, and that buffer[size] is still '#'; for Larger that is index
// 80 of 96.
TEST_P(SHA256BufferTest, WritesAtMostSize)
{
    const BufferCase& c = GetParam();
    CSHA256 hash;
    CSHA256::Value value;
    ASSERT_TRUE(hash.Final(value));
    char buffer[96];
    memset(buffer, '#', sizeof(buffer));
    EXPECT_EQ(CSHA256::ToString(value, buffer, c.size), c.whole);
    EXPECT_STREQ(buffer, c.expected);
    EXPECT_EQ(buffer[c.size], '#'); // nothing written past the size
}

INSTANTIATE_TEST_SUITE_P(Buffers, SHA256BufferTest, testing::ValuesIn(kBufferCases),
                         [](const testing::TestParamInfo<BufferCase>& info) { return info.param.name; });

// With size 0, ToString returns false and does not write even a terminator, so the single '#'
// survives.
TEST(SHA256Test, ZeroSizeWritesNothing)
{
    CSHA256::Value value = {};
    char buffer[1] = {'#'};
    EXPECT_FALSE(CSHA256::ToString(value, buffer, 0));
    EXPECT_EQ(buffer[0], '#');
}

} // namespace
