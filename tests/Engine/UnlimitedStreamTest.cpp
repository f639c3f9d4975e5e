// The growable memory stream: inner buffer, doubling, zero-filled gaps and handing over storage.
#include "Engine/UnlimitedStream.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "Engine/MemoryStream.h"

using namespace Tarnwell3D;

namespace
{

// Each test gets a fresh stream.
class UnlimitedStreamTest : public testing::Test
{
protected:
    Strong<CUnlimitedStream> m_pStream = Strong<CUnlimitedStream>::Adopt(new CUnlimitedStream());
};

TEST_F(UnlimitedStreamTest, SmallContentStaysInsideThenMovesToADoubledHeapBlock)
{
    std::vector<unsigned char> bytes(300);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i);
    // 200 bytes fit the 256-byte inner buffer.
    ASSERT_EQ(m_pStream->Write(bytes.data(), 200), 200u);
    EXPECT_EQ(m_pStream->GetSize(), 256u);
    unsigned char* inner = m_pStream->GetData();
    // 300 bytes exceed 256, so capacity doubles to 512 and the content moves to a heap block,
    // which is why the data pointer changes.
    ASSERT_EQ(m_pStream->Write(bytes.data() + 200, 100), 100u);
    EXPECT_EQ(m_pStream->GetSize(), 512u);
    EXPECT_NE(m_pStream->GetData(), inner);
    EXPECT_EQ(m_pStream->GetLength(), 300);
    EXPECT_EQ(std::vector<unsigned char>(m_pStream->GetData(), m_pStream->GetData() + 300), bytes);
}

TEST_F(UnlimitedStreamTest, TypedWritesAreLittleEndian)
{
    // 0x11223344 goes out low byte first, and int16_t -2 is 0xFFFE, written FE FF.
    m_pStream->Write<uint32_t>(0x11223344u);
    m_pStream->Write<int16_t>(-2);
    const unsigned char expected[] = {0x44, 0x33, 0x22, 0x11, 0xFE, 0xFF};
    ASSERT_EQ(m_pStream->GetLength(), 6);
    EXPECT_EQ(memcmp(m_pStream->GetData(), expected, 6), 0);
}

TEST_F(UnlimitedStreamTest, SeekPastTheEndExtendsWithZeros)
{
    m_pStream->Write("ab", 2);
    ASSERT_TRUE(m_pStream->Seek(1000, SEEK_SET));
    EXPECT_EQ(m_pStream->GetLength(), 1000);
    ASSERT_TRUE(m_pStream->Seek(2, SEEK_SET));
    // The buffer is filled with 0xAA first, so zeros read back must come from the stream.
    std::vector<unsigned char> gap(998, 0xAA);
    EXPECT_EQ(m_pStream->Read(gap.data(), gap.size()), 998u);
    EXPECT_EQ(gap, std::vector<unsigned char>(998, 0));
}

TEST_F(UnlimitedStreamTest, RefusesNegativeAndOverflowingSeeks)
{
    m_pStream->Write("abcd", 4);
    // Each refusal leaves position and length alone: -5 from an end of 4 is -1, LONG_MAX from the
    // end overflows, and 7 is no origin.
    EXPECT_FALSE(m_pStream->Seek(-1, SEEK_SET));
    EXPECT_FALSE(m_pStream->Seek(-5, SEEK_END));
    EXPECT_FALSE(m_pStream->Seek(LONG_MAX, SEEK_END));
    EXPECT_FALSE(m_pStream->Seek(0, 7));
    EXPECT_EQ(m_pStream->Tell(), 4);
    EXPECT_EQ(m_pStream->GetLength(), 4);
}

TEST_F(UnlimitedStreamTest, ImpossibleGrowthWritesNothing)
{
    m_pStream->Write("abcd", 4);
    // A SIZE_MAX write cannot be stored, so nothing is written and the position stays.
    EXPECT_EQ(m_pStream->Write("x", SIZE_MAX), 0u);
    EXPECT_EQ(m_pStream->Tell(), 4);
    EXPECT_EQ(m_pStream->GetLength(), 4);
}

TEST_F(UnlimitedStreamTest, WriteToCopiesARangeAndRefusesOneOutside)
{
    m_pStream->Write("0123456789", 10);
    unsigned char target[4] = {};
    Strong<CMemoryStream> out = Strong<CMemoryStream>::Adopt(new CMemoryStream(target, 4, false, true));
    // Copies bytes 3 to 6 of "0123456789". Then 8 + 3 passes the length of 10, start 11 is beyond
    // it even with no bytes, and SIZE_MAX would overflow start plus count.
    EXPECT_TRUE(m_pStream->WriteTo(out, 3, 4));
    EXPECT_EQ(memcmp(target, "3456", 4), 0);
    EXPECT_FALSE(m_pStream->WriteTo(out, 8, 3));
    EXPECT_FALSE(m_pStream->WriteTo(out, 11, 0));
    EXPECT_FALSE(m_pStream->WriteTo(out, 2, SIZE_MAX));
}

TEST_F(UnlimitedStreamTest, ClaimDataHandsOverBothKindsOfStorage)
{
    // 10 bytes stay in inner storage and 1000 reach the heap; ClaimData must hand over a block the
    // caller frees with GFree in both cases.
    for (size_t size : {size_t(10), size_t(1000)})
    {
        std::vector<unsigned char> bytes(size, 0x5A);
        m_pStream->Write(bytes.data(), size);
        size_t length = 0;
        unsigned char* block = static_cast<unsigned char*>(m_pStream->ClaimData(&length));
        ASSERT_NE(block, nullptr) << size;
        EXPECT_EQ(length, size);
        EXPECT_EQ(std::vector<unsigned char>(block, block + length), bytes);
        GFree(block);
        EXPECT_EQ(m_pStream->GetLength(), 0) << size;
        // After handing over its storage, the stream is empty and back on its inner buffer.
        EXPECT_EQ(m_pStream->GetSize(), CUnlimitedStream::INNER_SIZE) << size;
    }
}

TEST_F(UnlimitedStreamTest, ResetKeepsStorageClearGivesItBack)
{
    std::vector<unsigned char> bytes(600, 1);
    // 600 bytes grow the capacity from 256 to 512 to 1024.
    m_pStream->Write(bytes.data(), bytes.size());
    // Reset empties the content but keeps the 1024-byte block; Clear returns to the inner buffer.
    m_pStream->Reset();
    EXPECT_EQ(m_pStream->GetLength(), 0);
    EXPECT_EQ(m_pStream->GetSize(), 1024u);
    m_pStream->Clear();
    EXPECT_EQ(m_pStream->GetSize(), CUnlimitedStream::INNER_SIZE);
    // Doubling from 256 until 5000 fits gives 512, 1024, 2048, 4096, 8192.
    EXPECT_TRUE(m_pStream->Reserve(5000));
    EXPECT_EQ(m_pStream->GetSize(), 8192u);
}

} // namespace
