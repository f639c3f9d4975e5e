// CSqBlob, the buffer behind script blobs, without a VM: growth on write, reads at the end,
// seek bounds, resizing and the size limit.
#include "Squirrel/stdlib/Blob.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace
{
TEST(Blob, WritePastEndGrowsAndReadStopsAtEnd)
{
    CSqBlob blob;
    ASSERT_TRUE(blob.Resize(2));
    ASSERT_TRUE(blob.Seek(1, SEEK_SET));
    EXPECT_EQ(blob.Write("abcd", 4), 4u);
    EXPECT_EQ(blob.GetSize(), 5u);
    EXPECT_TRUE(blob.IsAtEnd());
    EXPECT_EQ(std::memcmp(blob.GetData(), "\0abcd", 5), 0);

    ASSERT_TRUE(blob.Seek(-2, SEEK_END));
    char buffer[8] = {};
    EXPECT_EQ(blob.Read(buffer, sizeof(buffer)), 2u); // only what is left
    EXPECT_STREQ(buffer, "cd");
    EXPECT_EQ(blob.Read(buffer, 1), 0u);
}

struct SeekCase
{
    const char* name;
    int64_t offset;
    int origin;
    bool accepted;
    int64_t position; // after the seek; unchanged (2) when refused
};

// GoogleTest prints the case by its name, not its bytes.
void PrintTo(const SeekCase& c, std::ostream* os)
{
    *os << c.name;
}

const SeekCase kSeekCases[] = {
    {"StartOfStream", 0, SEEK_SET, true, 0},
    {"EndOfStream", 4, SEEK_SET, true, 4},
    {"PastEnd", 5, SEEK_SET, false, 2},
    {"BeforeStart", -1, SEEK_SET, false, 2},
    {"Relative", 1, SEEK_CUR, true, 3},
    {"RelativeBeforeStart", -3, SEEK_CUR, false, 2},
    {"FromEnd", -4, SEEK_END, true, 0},
    {"FromEndPastEnd", 1, SEEK_END, false, 2},
    {"HugeOffset", INT64_MAX, SEEK_CUR, false, 2},
    {"MostNegativeOffset", INT64_MIN, SEEK_END, false, 2},
    {"UnknownOrigin", 0, 42, false, 2},
};

class BlobSeekTest : public testing::TestWithParam<SeekCase>
{
};

TEST_P(BlobSeekTest, StaysInsideTheBlob)
{
    const SeekCase& c = GetParam();
    CSqBlob blob;
    ASSERT_TRUE(blob.Resize(4));
    ASSERT_TRUE(blob.Seek(2, SEEK_SET));
    EXPECT_EQ(blob.Seek(c.offset, c.origin), c.accepted);
    EXPECT_EQ(blob.Tell(), c.position);
}

INSTANTIATE_TEST_SUITE_P(Blob, BlobSeekTest, testing::ValuesIn(kSeekCases),
                         [](const testing::TestParamInfo<SeekCase>& info) { return info.param.name; });

TEST(Blob, ResizeZeroFillsAndClampsPosition)
{
    CSqBlob blob;
    ASSERT_EQ(blob.Write("xyz", 3), 3u);
    ASSERT_TRUE(blob.Resize(1));
    EXPECT_EQ(blob.Tell(), 1);
    ASSERT_TRUE(blob.Resize(3));
    EXPECT_EQ(std::memcmp(blob.GetData(), "x\0\0", 3), 0); // the old bytes do not come back
}

TEST(Blob, RefusesToGrowPastLimit)
{
    CSqBlob blob;
    EXPECT_FALSE(blob.Resize(kMaxBlobSize + 1));
    EXPECT_EQ(blob.GetSize(), 0u);
    ASSERT_TRUE(blob.Resize(0));
    EXPECT_NE(blob.GetData(), nullptr); // even an empty blob has a payload pointer
    ASSERT_TRUE(blob.Resize(16));
    ASSERT_TRUE(blob.Seek(16, SEEK_SET));
    EXPECT_EQ(blob.Write("a", size_t(-1)), 0u); // a length that would wrap around
    EXPECT_EQ(blob.GetSize(), 16u);
}

TEST(Blob, SwapGroupsLeavesShortTail)
{
    CSqBlob blob;
    ASSERT_EQ(blob.Write("abcdefg", 7), 7u);
    blob.SwapGroups(4);
    EXPECT_EQ(std::memcmp(blob.GetData(), "dcbaefg", 7), 0);
    blob.SwapGroups(2);
    EXPECT_EQ(std::memcmp(blob.GetData(), "cdabfeg", 7), 0);
}

// Writing a blob into itself reads bytes that growing the blob moves.
TEST(Blob, WriteFromItsOwnBytes)
{
    CSqBlob blob;
    ASSERT_EQ(blob.Write("abcd", 4), 4u);
    ASSERT_TRUE(blob.Seek(2, SEEK_SET));
    EXPECT_EQ(blob.Write(blob.GetData(), 4), 4u); // grows past its capacity
    ASSERT_EQ(blob.GetSize(), 6u);
    EXPECT_EQ(std::memcmp(blob.GetData(), "ababcd", 6), 0);
}

TEST(Blob, CopyIsIndependent)
{
    CSqBlob original;
    ASSERT_EQ(original.Write("abc", 3), 3u);
    CSqBlob copy;
    ASSERT_TRUE(copy.CopyFrom(original));
    copy.GetData()[0] = 'z';
    EXPECT_EQ(original.GetData()[0], 'a');
    EXPECT_EQ(copy.GetSize(), 3u);
    EXPECT_EQ(copy.Tell(), 0);
}
} // namespace
