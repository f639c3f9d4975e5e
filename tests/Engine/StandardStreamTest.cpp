// Streams over C library files.
#include "Engine/StandardStream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

using namespace Tarnwell3D;

namespace
{

class StandardStreamTest : public testing::Test
{
protected:
    // mkstemp needs a writable array, because it replaces the XXXXXX in place and creates the
    // file; only the path is kept, so the descriptor is closed.
    void SetUp() override
    {
        char pattern[] = "/tmp/standard-stream-XXXXXX";
        int fd = mkstemp(pattern);
        ASSERT_GE(fd, 0);
        close(fd);
        m_Path = pattern;
    }
    // Removes the temporary file even when the test failed.
    void TearDown() override { unlink(m_Path.c_str()); }

    std::string m_Path;
};

TEST_F(StandardStreamTest, OpenOfAMissingFileGivesNull)
{
    EXPECT_EQ(CStandardStream::Open("/nonexistent/folder/file", "rb"), nullptr);
}

TEST_F(StandardStreamTest, WritesReadsSeeksAndMeasures)
{
    Strong<CStandardStream> stream = Strong<CStandardStream>::Adopt(CStandardStream::Open(m_Path.c_str(), "w+b"));
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->Write("hello world", 11), 11u);
    EXPECT_EQ(stream->GetLength(), 11);
    EXPECT_EQ(stream->Tell(), 11); // measuring puts the position back
    ASSERT_TRUE(stream->Seek(6, SEEK_SET));
    // Seeking to 6 in an 11-byte file leaves 5 bytes.
    EXPECT_EQ(stream->GetRemaining(), 5u);
    char out[8] = {};
    // Asks for 8 bytes and gets the 5 that remain; out was zeroed, so the text stays terminated.
    EXPECT_EQ(stream->Read(out, 8), 5u);
    EXPECT_STREQ(out, "world");
    // A negative absolute position is refused.
    EXPECT_FALSE(stream->Seek(-1, SEEK_SET));
}

TEST_F(StandardStreamTest, SetsTheModificationTime)
{
    Strong<CStandardStream> stream = Strong<CStandardStream>::Adopt(CStandardStream::Open(m_Path.c_str(), "r+b"));
    ASSERT_TRUE(stream);
    EXPECT_TRUE(stream->SetModifiedTime(1000000000));
    struct stat info;
    ASSERT_EQ(stat(m_Path.c_str(), &info), 0);
    // The modification time is checked through stat, independently of the stream, and must match
    // exactly.
    EXPECT_EQ(info.st_mtime, 1000000000);
}

} // namespace
