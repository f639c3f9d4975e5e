// Windows of another stream: reads and writes stay inside, seeks are bounded.
#include "Engine/StreamRangeStream.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "Engine/MemoryStream.h"

using namespace Tarnwell3D;

namespace
{

class StreamRangeStreamTest : public testing::Test
{
protected:
    unsigned char m_Data[12] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B'};
    // The base works on m_Data itself, so writes through the window can be checked directly in
    // m_Data.
    Strong<CMemoryStream> m_pBase = Strong<CMemoryStream>::Adopt(new CMemoryStream(m_Data, sizeof(m_Data), true, true));
    Strong<CStreamRangeStream> m_pRange =
        Strong<CStreamRangeStream>::Adopt(new CStreamRangeStream(m_pBase, 4, 5)); // "45678"
};

TEST_F(StreamRangeStreamTest, ReadsOnlyTheWindow)
{
    char out[8] = {};
    EXPECT_EQ(m_pRange->Read(out, 8), 5u);
    EXPECT_STREQ(out, "45678");
    // At the end of the window a read gives 0, although the base holds more bytes.
    EXPECT_EQ(m_pRange->Read(out, 1), 0u);
    // SEEK_END counts from the end of the window: 5 - 2 gives position 3, which reads "78".
    ASSERT_TRUE(m_pRange->Seek(-2, SEEK_END));
    EXPECT_EQ(m_pRange->GetRemaining(), 2u);
    EXPECT_EQ(m_pRange->Read(out, 8), 2u);
    EXPECT_EQ(memcmp(out, "78", 2), 0);
}

TEST_F(StreamRangeStreamTest, WritesOnlyWhatFitsWhole)
{
    ASSERT_TRUE(m_pRange->Seek(3, SEEK_SET));
    // At position 3 only 2 bytes remain, so a 3-byte write writes nothing at all; the 2-byte write
    // lands at base offsets 7 and 8.
    EXPECT_EQ(m_pRange->Write("xyz", 3), 0u);
    EXPECT_EQ(m_pRange->Write("xy", 2), 2u);
    EXPECT_EQ(memcmp(m_Data, "0123456xy9AB", 12), 0);
}

TEST_F(StreamRangeStreamTest, RefusesSeeksOutsideTheWindow)
{
    EXPECT_FALSE(m_pRange->Seek(-1, SEEK_SET));
    // Position 5, the end of the window, is allowed; 6 is past it.
    EXPECT_FALSE(m_pRange->Seek(6, SEEK_SET));
    // LONG_MAX from the current position must be refused without wrapping around.
    EXPECT_FALSE(m_pRange->Seek(LONG_MAX, SEEK_CUR));
    EXPECT_TRUE(m_pRange->Seek(5, SEEK_SET));
    EXPECT_EQ(m_pRange->Tell(), 5);
}

TEST_F(StreamRangeStreamTest, AWindowBeyondItsBaseReadsNothing)
{
    // A window at offset 20 on a 12-byte base, so both reading and writing give 0.
    Strong<CStreamRangeStream> range = Strong<CStreamRangeStream>::Adopt(new CStreamRangeStream(m_pBase, 20, 4));
    char out[4];
    EXPECT_EQ(range->Read(out, 4), 0u);
    EXPECT_EQ(range->Write("ab", 2), 0u);
}

} // namespace
