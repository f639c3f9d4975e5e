// Text input: byte-order marks, conversion to UTF-8, characters and lines.
#include "Engine/TextReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/UnlimitedStream.h"

using namespace Tarnwell3D;

namespace
{

// A stream holding its own copy of the bytes, rewound.
Strong<CUnlimitedStream> StreamOver(const std::string& bytes)
{
    // The stream is rewound after the write, so readers start at the first byte.
    Strong<CUnlimitedStream> stream = Strong<CUnlimitedStream>::Adopt(new CUnlimitedStream());
    stream->Write(bytes.data(), bytes.size());
    stream->Rewind();
    return stream;
}

struct LineCase
{
    const char* name;
    std::string text;
    // Includes the terminating NUL, so at most bufferSize − 1 characters of a line are returned.
    size_t bufferSize;
    std::vector<std::string> lines;
};

// GoogleTest prints the case by its name, not its bytes.
void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << c.name;
}

// Worked cases: with a 5-byte buffer "abcd" fills it exactly and "\r\n" is dropped.
// "abcdefghij\r\n" keeps "abcd" and skips the rest of that line. A 1-byte buffer holds only the
// NUL, so each line comes out empty. A lone CR is kept as text, and no empty line follows a final
// line end.
const LineCase kLineCases[] = {
    {"CrLfLfAndNoFinalEnd", "a\r\nb\nc", 128, {"a", "b", "c"}},
    {"EmptyText", "", 128, {}},
    {"EmptyLines", "\n\r\n\n", 128, {"", "", ""}},
    {"LoneCrStays", "a\rb\n", 128, {"a\rb"}},
    {"ExactlyOnePieceAtTheEnd", std::string(64, 'x'), 128, {std::string(64, 'x')}},
    {"LongerThanOnePiece", std::string(200, 'y') + "\nz", 1024, {std::string(200, 'y'), "z"}},
    {"FillsTheBufferExactly", "abcd\r\nef", 5, {"abcd", "ef"}},
    {"OverlongLineIsCutAndSkipped", "abcdefghij\r\nxy\n", 5, {"abcd", "xy"}},
    {"OverlongLastLine", "ab\n" + std::string(300, 'w'), 128, {"ab", std::string(127, 'w')}},
    {"OneByteBufferGivesEmptyLines", "ab\ncd", 1, {"", ""}},
    {"EmbeddedZeroKept", std::string("a\0b\n", 4), 16, {std::string("a\0b", 3)}},
};

class TextReaderLineTest : public testing::TestWithParam<LineCase>
{
};

TEST_P(TextReaderLineTest, ReadsEveryLineThenStops)
{
    const LineCase& c = GetParam();
    Strong<CUnlimitedStream> stream = StreamOver(c.text);
    CTextReader reader(stream);
    std::vector<char> buffer(c.bufferSize);
    std::vector<std::string> lines;
    size_t length = 0;
    while (reader.ReadLine(buffer.data(), buffer.size(), &length))
    {
        // Each returned line fits with its NUL, and the NUL sits right at the reported length.
        ASSERT_LT(length, buffer.size());
        EXPECT_EQ(buffer[length], '\0');
        lines.emplace_back(buffer.data(), length);
        // Allowing one extra line catches a reader that never stops, without hiding an off-by-one
        // count.
        ASSERT_LE(lines.size(), c.lines.size() + 1); // no endless loop on a bug
    }
    EXPECT_EQ(lines, c.lines);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextReaderLineTest, testing::ValuesIn(kLineCases),
                         [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST(TextReaderTest, ZeroSizedBufferReadsNothing)
{
    Strong<CUnlimitedStream> stream = StreamOver("abc\n");
    CTextReader reader(stream);
    size_t length = 9;
    // A zero-sized buffer fails at once and leaves the length untouched.
    EXPECT_FALSE(reader.ReadLine(nullptr, 0, &length));
    EXPECT_EQ(length, 9u);
}

struct EncodingCase
{
    const char* name;
    std::string bytes;
    eEncoding encoding;
    std::string text; // as UTF-8
};

// GoogleTest prints the case by its name, not its bytes.
void PrintTo(const EncodingCase& c, std::ostream* os)
{
    *os << c.name;
}

// Surrogate pairs combine into one character, while a high surrogate followed by a non-surrogate
// unit gives the replacement character and then that unit. UTF-32 value 0x7F000000 lies beyond the
// Unicode range, so it too becomes the replacement. A single byte is too short for any mark and is
// read as UTF-8.
const EncodingCase kEncodingCases[] = {
    {"NoMark", "ab", ENCODING_UTF8, "ab"},
    {"Utf8Mark", "\xEF\xBB\xBFx", ENCODING_UTF8, "x"},
    {"Utf16Little", std::string("\xFF\xFEh\0i\0", 6), ENCODING_UTF16, "hi"},
    {"Utf16LittleNonAscii", std::string("\xFF\xFE\xE9\0\xAC\x20", 6), ENCODING_UTF16, "\xC3\xA9\xE2\x82\xAC"},
    {"Utf16SurrogatePair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), ENCODING_UTF16, "\xF0\x9F\x98\x80"},
    {"Utf16LoneSurrogate",
     std::string("\xFF\xFE\x3D\xD8"
                 "a\0",
                 6),
     ENCODING_UTF16,
     "\xEF\xBF\xBD"
     "a"},
    {"Utf16Big", std::string("\xFE\xFF\0h", 4), ENCODING_UTF16, "h"},
    {"Utf32Big", std::string("\0\0\xFE\xFF\0\0\0A\0\x01\xF6\x00", 12), ENCODING_UTF32, "A\xF0\x9F\x98\x80"},
    {"Utf32OutOfRange", std::string("\0\0\xFE\xFF\x7F\0\0\0", 8), ENCODING_UTF32, "\xEF\xBF\xBD"},
    {"ShortText", "a", ENCODING_UTF8, "a"},
};

class TextReaderEncodingTest : public testing::TestWithParam<EncodingCase>
{
};

TEST_P(TextReaderEncodingTest, RecognisesTheMarkAndLoadsUtf8)
{
    const EncodingCase& c = GetParam();
    Strong<CUnlimitedStream> stream = StreamOver(c.bytes);
    CTextReader reader(stream);
    EXPECT_EQ(reader.DetermineEncoding(), c.encoding);
    size_t length = 0;
    // LoadText converts from the detected encoding to UTF-8 and returns the byte length through
    // its argument.
    const char* text = reader.LoadText(length);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text, length), c.text);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextReaderEncodingTest, testing::ValuesIn(kEncodingCases),
                         [](const testing::TestParamInfo<EncodingCase>& info) { return std::string(info.param.name); });

TEST(TextReaderTest, DetermineEncodingLeavesTheStreamAfterTheMark)
{
    Strong<CUnlimitedStream> marked = StreamOver("\xEF\xBB\xBFxyz");
    CTextReader first(marked);
    first.DetermineEncoding();
    // Detection consumes the 3-byte UTF-8 mark and leaves an unmarked stream at 0.
    EXPECT_EQ(marked->Tell(), 3);
    Strong<CUnlimitedStream> plain = StreamOver("xyz");
    CTextReader second(plain);
    second.DetermineEncoding();
    EXPECT_EQ(plain->Tell(), 0);
}

TEST(TextReaderTest, ReadCharacterDecodesAndSkipsStrayBytes)
{
    Strong<CUnlimitedStream> stream = StreamOver("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\x80\xF8z");
    CTextReader reader(stream);
    std::vector<char32_t> characters;
    char32_t character;
    while (reader.ReadCharacter(character))
        characters.push_back(character);
    // The stray continuation byte and the invalid lead byte each come out as 0, and reading
    // resumes at the next byte.
    EXPECT_EQ(characters, (std::vector<char32_t>{U'a', 0xE9, 0x20AC, 0x1F600, 0, 0, U'z'}));
}

TEST(TextReaderTest, ReadCharacterFailsOnACutSequence)
{
    // Each input starts a multi-byte sequence that is cut short, either by the end of data or by
    // bytes that cannot continue it.
    for (const char* bytes : {"\xC3", "\xE2\x82",
                              "\xE2"
                              "a"
                              "b"})
    {
        Strong<CUnlimitedStream> stream = StreamOver(bytes);
        CTextReader reader(stream);
        char32_t character;
        EXPECT_FALSE(reader.ReadCharacter(character)) << bytes;
    }
}

TEST(TextReaderTest, ReadSeekAndTellWorkOnTheLoadedText)
{
    Strong<CUnlimitedStream> stream = StreamOver("\xEF\xBB\xBFhello");
    CTextReader reader(stream);
    // Length and position count the loaded text, which excludes the 3-byte mark.
    EXPECT_EQ(reader.GetLength(), 5);
    char out[8] = {};
    EXPECT_EQ(reader.Read(out, 3), 3u);
    EXPECT_EQ(reader.Tell(), 3);
    // SEEK_END −1 lands on the last of the 5 bytes, so a read of 8 returns 1.
    EXPECT_TRUE(reader.Seek(-1, SEEK_END));
    EXPECT_EQ(reader.Read(out, 8), 1u);
    EXPECT_EQ(out[0], 'o');
    // Seeks past either end fail.
    EXPECT_FALSE(reader.Seek(1, SEEK_END));
    EXPECT_FALSE(reader.Seek(-1, SEEK_SET));
}

} // namespace
