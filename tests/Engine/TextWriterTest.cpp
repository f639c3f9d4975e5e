// Text output: the byte-order mark at position 0 and UTF-8 text.
#include "Engine/TextWriter.h"

#include <gtest/gtest.h>

#include <string>

#include "Engine/UnlimitedStream.h"

using namespace Tarnwell3D;

namespace
{

std::string ContentOf(CUnlimitedStream* stream)
{
    // Takes the whole buffer, regardless of the stream's current position.
    return std::string(reinterpret_cast<const char*>(stream->GetData()), stream->GetLength());
}

struct MarkCase
{
    const char* name;
    eEncoding encoding;
    bool bigEndian;
    std::string mark;
};

// GoogleTest prints the case by its name, not its bytes.
void PrintTo(const MarkCase& c, std::ostream* os)
{
    *os << c.name;
}

const MarkCase kMarkCases[] = {
    {"Utf8", ENCODING_UTF8, false, "\xEF\xBB\xBF"},
    {"Utf16Little", ENCODING_UTF16, false, "\xFF\xFE"},
    {"Utf16Big", ENCODING_UTF16, true, "\xFE\xFF"},
    {"Utf32Little", ENCODING_UTF32, false, std::string("\xFF\xFE\0\0", 4)},
    {"Utf32Big", ENCODING_UTF32, true, std::string("\0\0\xFE\xFF", 4)},
};

class TextWriterMarkTest : public testing::TestWithParam<MarkCase>
{
};

TEST_P(TextWriterMarkTest, WritesTheMarkOnlyAtTheStart)
{
    const MarkCase& c = GetParam();
    Strong<CUnlimitedStream> stream = Strong<CUnlimitedStream>::Adopt(new CUnlimitedStream());
    // The stream is empty, so the writer places the mark at position 0.
    CTextWriter writer(stream, c.encoding, c.bigEndian);
    bool written = writer.Write("ab", 2);
    // Only UTF-8 accepts the text; the other encodings still leave their mark in the stream.
    EXPECT_EQ(written, c.encoding == ENCODING_UTF8); // other encodings refuse the text
    std::string expected = c.mark + (written ? "ab" : "");
    EXPECT_EQ(ContentOf(stream), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextWriterMarkTest, testing::ValuesIn(kMarkCases),
                         [](const testing::TestParamInfo<MarkCase>& info) { return std::string(info.param.name); });

TEST(TextWriterTest, NoMarkAfterTheStartAndCharactersAsUtf8)
{
    Strong<CUnlimitedStream> stream = Strong<CUnlimitedStream>::Adopt(new CUnlimitedStream());
    // The stream already holds a byte, so the writer adds no mark.
    stream->Write("x", 1);
    CTextWriter writer(stream);
    EXPECT_TRUE(writer.Print("%d-%s", 7, "y"));
    EXPECT_TRUE(writer.WriteCharacter(0xE9));
    EXPECT_TRUE(writer.WriteCharacter(0x1F600));
    // 0x110000 is past the Unicode range, so it is refused and nothing is written.
    EXPECT_FALSE(writer.WriteCharacter(0x110000));
    EXPECT_EQ(ContentOf(stream), "x7-y\xC3\xA9\xF0\x9F\x98\x80");
}

TEST(TextWriterTest, PrintCutsAt4095Bytes)
{
    Strong<CUnlimitedStream> stream = Strong<CUnlimitedStream>::Adopt(new CUnlimitedStream());
    stream->Write("x", 1);
    CTextWriter writer(stream);
    std::string big(5000, 'b');
    EXPECT_TRUE(writer.Print("%s", big.c_str()));
    // The first byte plus the 4095-byte cut of the 5000-byte string.
    EXPECT_EQ(stream->GetLength(), 1 + 4095);
}

} // namespace
