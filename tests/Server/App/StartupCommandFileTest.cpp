/*
 * Feeds each table entry through an in-memory stream into ReadStartupCommands and compares the
 * lines passed to the callback, and the returned count, with the expected lines. The cases pin
 * down the reading rules: only lines ended by a line feed run, carriage returns vanish anywhere in
 * a line, a zero byte ends reading, UTF-8 is decoded to single bytes (values above 255 become
 * '?'), and a byte order mark is dropped. Lines of up to 255 characters run, while a longer line
 * is skipped and logged.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/MemoryStream.h"
#include "Server/App/StartupCommandFile.h"
#include "tests/Engine/LogCapture.h"

namespace
{
struct Case
{
    const char* m_Name;
    std::string m_File;
    std::vector<std::string> m_Lines;
};

// Lets gtest print a case by its name instead of dumping the file bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.m_Name;
}

// 256 is one over the 255-character limit, and kLongest sits exactly on it.
const std::string kLong(256, 'x');
const std::string kLongest(255, 'y');

const Case kCases[] = {
    {"LastLineWithoutLineFeedIsNotRun", "start a\nstart b\nstart c", {"start a", "start b"}},
    {"CarriageReturnsAreSkipped", "one\r\ntw\ro\r\n", {"one", "two"}},
    {"EmptyLinesAreHandedOn", "\n\nx\n", {"", "", "x"}},
    {"ZeroCharacterStops", std::string("a\nb\0c\nd\n", 8), {"a"}},
    {"CharacterAbove255BecomesQuestionMark", "say \xE2\x82\xAC\n", {"say ?"}},
    {"CharacterUpTo255IsKept", "say \xC3\xA9\n", {"say \xE9"}},
    {"ByteOrderMarkIsNotACharacter",
     "\xEF\xBB\xBF"
     "first\n",
     {"first"}},
    {"LineOf255CharactersRuns", kLongest + "\nnext\n", {kLongest, "next"}},
    {"LongerLineIsSkippedAndReadingGoesOn", kLong + "\nnext\n", {"next"}},
    {"EmptyFile", "", {}},
};

class StartupCommandFileTest : public testing::TestWithParam<Case>
{
};

TEST_P(StartupCommandFileTest, HandsOnCompleteLines)
{
    CLogCapture Capture;
    const std::string& File = GetParam().m_File;
    Tarnwell3D::Strong<Tarnwell3D::Stream> pFile =
        Tarnwell3D::Strong<Tarnwell3D::Stream>::Adopt(new Tarnwell3D::CMemoryStream(File.data(), File.size()));
    std::vector<std::string> Lines;
    // The returned count must match the number of callback calls, so skipped lines count for
    // neither.
    const size_t Count = ReadStartupCommands(pFile.Get(), [&Lines](const std::string& Line) { Lines.push_back(Line); });
    EXPECT_EQ(Lines, GetParam().m_Lines);
    EXPECT_EQ(Count, Lines.size());
}

INSTANTIATE_TEST_SUITE_P(Files, StartupCommandFileTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& Info) { return std::string(Info.param.m_Name); });

TEST(StartupCommandFile, SkippedLongLineIsReported)
{
    CLogCapture Capture;
    const std::string File = "ok\n" + kLong + "\n";
    Tarnwell3D::Strong<Tarnwell3D::Stream> pFile =
        Tarnwell3D::Strong<Tarnwell3D::Stream>::Adopt(new Tarnwell3D::CMemoryStream(File.data(), File.size()));
    EXPECT_EQ(ReadStartupCommands(pFile.Get(), [](const std::string&) {}), 1u);
    EXPECT_NE(Capture.Text().find("commandline.txt: line 2 is longer than 255 characters, skipped"), std::string::npos);
}
} // namespace
