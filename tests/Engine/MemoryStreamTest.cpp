// Fixed memory windows: access flags, whole-or-nothing writes and bounded seeks.
#include "Engine/MemoryStream.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>

using namespace Tarnwell3D;

namespace
{

// One Seek call on a 10-byte window placed at 4: the offset and origin passed, whether the seek
// should succeed, and what Tell must report afterwards.
struct SeekCase
{
    const char* name;
    long offset;
    int origin;
    bool ok;
    long position; // after the call; unchanged (4) when refused
};

// GoogleTest prints the case by its name, not its bytes.
void PrintTo(const SeekCase& c, std::ostream* os)
{
    *os << c.name;
}

// A window of 10 bytes positioned at 4 before each seek.
const SeekCase kSeekCases[] = {
    {"StartZero", 0, SEEK_SET, true, 0},
    {"StartEnd", 10, SEEK_SET, true, 10},
    {"CurrentBack", -4, SEEK_CUR, true, 0},
    {"CurrentForward", 6, SEEK_CUR, true, 10},
    {"EndBack", -3, SEEK_END, true, 7},
    {"StartNegative", -1, SEEK_SET, false, 4},
    {"StartPastEnd", 11, SEEK_SET, false, 4},
    {"CurrentBeforeStart", -5, SEEK_CUR, false, 4},
    {"CurrentPastEnd", 7, SEEK_CUR, false, 4},
    {"EndPastEnd", 1, SEEK_END, false, 4},
    {"CurrentOverflow", LONG_MAX, SEEK_CUR, false, 4},
    {"EndHugeNegative", LONG_MIN, SEEK_END, false, 4},
    {"UnknownOrigin", 0, 3, false, 4},
};

class MemoryStreamSeekTest : public testing::TestWithParam<SeekCase>
{
};

TEST_P(MemoryStreamSeekTest, SeeksWithinTheWindowOnly)
{
    const SeekCase& c = GetParam();
    unsigned char data[10] = {};
    // The two flags are read and write access, both on here. Adopt keeps the count that new starts
    // with, so this Strong holds the only reference.
    Strong<CMemoryStream> stream = Strong<CMemoryStream>::Adopt(new CMemoryStream(data, 10, true, true));
    // Starting at 4 lets seeks in both directions be tested. A refused seek, including LONG_MAX
    // from the current position and LONG_MIN from the end, whose sums would overflow long, must
    // leave the position at 4.
    ASSERT_TRUE(stream->Seek(4, SEEK_SET));
    EXPECT_EQ(stream->Seek(c.offset, c.origin), c.ok);
    EXPECT_EQ(stream->Tell(), c.position);
}

INSTANTIATE_TEST_SUITE_P(Cases, MemoryStreamSeekTest, testing::ValuesIn(kSeekCases),
                         [](const testing::TestParamInfo<SeekCase>& info) { return std::string(info.param.name); });

TEST(MemoryStreamTest, ReadsWhatIsLeftAndZeroAtTheEnd)
{
    const unsigned char data[5] = {1, 2, 3, 4, 5};
    // The two-argument form reads from a const buffer.
    Strong<CMemoryStream> stream = Strong<CMemoryStream>::Adopt(new CMemoryStream(data, 5));
    unsigned char out[8] = {};
    EXPECT_EQ(stream->Read(out, 3), 3u);
    // With 2 bytes left, asking for 8 returns 2 and leaves the rest of out untouched.
    EXPECT_EQ(stream->Read(out + 3, 8), 2u);
    EXPECT_EQ(memcmp(out, data, 5), 0);
    // At the end, Read returns 0 rather than failing.
    EXPECT_EQ(stream->Read(out, 1), 0u);
    EXPECT_EQ(stream->GetRemaining(), 0u);
}

TEST(MemoryStreamTest, ReadOnlyRefusesEveryWrite)
{
    unsigned char data[4] = {9, 9, 9, 9};
    Strong<CMemoryStream> stream = Strong<CMemoryStream>::Adopt(new CMemoryStream(data, 4, true, false));
    // A refused write changes neither the bytes nor the position.
    EXPECT_EQ(stream->Write("ab", 2), 0u);
    EXPECT_EQ(data[0], 9);
    EXPECT_EQ(stream->Tell(), 0);
}

TEST(MemoryStreamTest, WriteOnlyRefusesReads)
{
    unsigned char data[4] = {};
    Strong<CMemoryStream> stream = Strong<CMemoryStream>::Adopt(new CMemoryStream(data, 4, false, true));
    unsigned char out;
    // A write-only stream returns 0 from Read while writes still work.
    EXPECT_EQ(stream->Read(&out, 1), 0u);
    EXPECT_EQ(stream->Write("abcd", 4), 4u);
    EXPECT_EQ(memcmp(data, "abcd", 4), 0);
}

TEST(MemoryStreamTest, WriteThatDoesNotFitWritesNothing)
{
    unsigned char data[4] = {};
    Strong<CMemoryStream> stream = Strong<CMemoryStream>::Adopt(new CMemoryStream(data, 4, true, true));
    ASSERT_TRUE(stream->Seek(2, SEEK_SET));
    // 3 bytes at position 2 of 4 would end at 5, so nothing is written rather than a part.
    EXPECT_EQ(stream->Write("xyz", 3), 0u);
    EXPECT_EQ(stream->Write("xyz", SIZE_MAX), 0u); // position + n would wrap
    EXPECT_EQ(stream->Tell(), 2);
    EXPECT_EQ(data[2], 0);
    // Exactly the 2 remaining bytes fit.
    EXPECT_EQ(stream->Write("xy", 2), 2u);
}

TEST(MemoryStreamTest, OwnerLivesAsLongAsTheStream)
{
    Strong<CBaseObject> owner = Strong<CBaseObject>::Adopt(new CBaseObject());
    unsigned char data[1] = {};
    // This constructor takes an owner and holds a reference to it for as long as the stream lives,
    // raising the owner's count from 1 to 2.
    CMemoryStream* stream = new CMemoryStream(owner, data, 1, true, false);
    EXPECT_EQ(owner->GetRefCount(), 2);
    // Releasing the stream's only reference destroys it, and its hold on the owner goes with it.
    stream->Release();
    EXPECT_EQ(owner->GetRefCount(), 1);
}

} // namespace
