// Log formatting: text from outside cannot forge log lines or reach the terminal as control
// sequences, while the server's own formats keep their line breaks.
#include "Engine/LogFormat.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>

#include "Engine/ControlCharacters.h"
#include "tests/Engine/LogCapture.h"

using namespace Tarnwell3D;

namespace
{

// Fills a buffer of size bytes pre-set to '?', so any byte FormatLogText leaves unwritten stays
// visible. It then checks that the terminator sits exactly at the returned length and trims the
// string to it. A buffer of size n yields at most n - 1 characters.
std::string Format(size_t size, const char* format, ...)
{
    std::string out(size, '?');
    va_list args;
    va_start(args, format);
    const size_t length = FormatLogText(&out[0], size, format, args);
    va_end(args);
    EXPECT_EQ(out[length], '\0');
    out.resize(length);
    return out;
}

// One parameterised case: a format with a single %s, the argument passed for it, and the exact
// text the buffer must hold.
struct EscapeCase
{
    const char* m_Name;
    const char* m_Format; // takes one %s
    std::string m_Argument;
    std::string m_Expected;
};

// Makes GoogleTest name the case in messages instead of dumping its bytes.
void PrintTo(const EscapeCase& c, std::ostream* os)
{
    *os << c.m_Name;
}

const EscapeCase kEscapeCases[] = {
    {"ForgedLogLine", "CONNECT: %s revoked connection [WRONG GAME]", "Bob\n<01/01/2026 - 10:00:00> [INFO]    op",
     "CONNECT: Bob\\n<01/01/2026 - 10:00:00> [INFO]    op revoked connection [WRONG GAME]"},
    {"TerminalSequence", "%s: hi", "\x1b]0;owned\x07\x1b[2J", "\\x1B]0;owned\\x07\\x1B[2J: hi"},
    {"CarriageReturnDelete", "<%s>", "a\rb\x7f", "<a\\rb\\x7F>"},
    {"TabStaysAsItIs", "<%s>", "1\tnil", "<1\tnil>"},
    {"C1ControlInUtf8", "<%s>",
     "a\xc2\x9b"
     "31m",
     "<a\\u009B31m>"},
    {"OtherUtf8StaysAsItIs", "<%s>", "Zo\xc3\xab \xe2\x9c\x93 \xc2\xa0", "<Zo\xc3\xab \xe2\x9c\x93 \xc2\xa0>"},
    {"BackslashStaysAsItIs", "<%s>", "C:\\x", "<C:\\x>"},
    {"FormatLineBreaksStay", "Assertion failed!\n\nFile: %s\nLine", "a.cpp", "Assertion failed!\n\nFile: a.cpp\nLine"},
    {"FormatTrailingLineFeedDropped", "%s\n", "done", "done"},
    {"ArgumentTrailingLineFeedDropped", "Bob: %s", "hi\n", "Bob: hi"},
    {"OnlyTheLastLineFeedDropped", "%s\n", "hi\n", "hi\\n"},
    {"LineFeedBeforeEmptyArgumentDropped", "hi\n%s", "", "hi"},
    {"LineFeedInsideArgumentKeptEscaped", "%s", "a\nb", "a\\nb"},
};

class LogFormatEscape : public testing::TestWithParam<EscapeCase>
{
};

// A 4096-byte buffer is large enough that no case here is cut.
TEST_P(LogFormatEscape, EscapesWhatTheArgumentsBring)
{
    const EscapeCase& Case = GetParam();
    EXPECT_EQ(Format(4096, Case.m_Format, Case.m_Argument.c_str()), Case.m_Expected);
}

// The fourth argument names each instance after m_Name, so every m_Name must be a valid, unique
// test name.
INSTANTIATE_TEST_SUITE_P(Texts, LogFormatEscape, testing::ValuesIn(kEscapeCases),
                         [](const testing::TestParamInfo<EscapeCase>& Info) { return std::string(Info.param.m_Name); });

TEST(LogFormat, ConversionsFormatAsPrintfDoes)
{
    // 1 << 40 is 1099511627776, which needs %lld. The %*d and %.*s conversions take their width 3
    // and precision 2 from the argument list.
    const long long Big = 1LL << 40;
    const size_t Size = 7;
    EXPECT_EQ(
        Format(256, "%5d|%-4s|%.2f|%x|%%|%c|%lld|%zu|%*d|%.*s", 42, "ab", 2.5, 255, 'z', Big, Size, 3, 7, 2, "xyz"),
        "   42|ab  |2.50|ff|%|z|1099511627776|7|  7|xy");
    EXPECT_EQ(Format(256, "%c", '\n'), ""); // an argument's line feed at the end is the one dropped
    // A control byte that comes in through %c is escaped just like one from %s.
    EXPECT_EQ(Format(256, "%c!", 1), "\\x01!");
    int Count = 99;
    EXPECT_EQ(Format(256, "ab%ncd", &Count), "abcd");
    EXPECT_EQ(Count, 99); // %n never stores
    // An unknown conversion ends formatting: it and the rest of the format are copied as plain
    // text, and the argument after it is never read.
    EXPECT_EQ(Format(256, "%d and %y %s", 1, "never read"), "1 and %y %s");
}

TEST(LogFormat, CutsToTheBufferWithoutSplittingAnEscape)
{
    // 5000 a's into a 4096-byte buffer keep 4095 characters plus the terminator.
    EXPECT_EQ(Format(4096, "%s", std::string(5000, 'a').c_str()).size(), 4095u);
    // Room for two more bytes after the a's: the four-byte escape is left out whole.
    const std::string Text = std::string(4093, 'a') + "\x01" + "b";
    EXPECT_EQ(Format(4096, "%s", Text.c_str()), std::string(4093, 'a'));
    // A size-8 buffer holds 7 characters: abc is 3, the two-byte \n escape makes 5, and de fills
    // it to 7, so fgh is cut.
    EXPECT_EQ(Format(8, "abc%s", "\ndefgh"), "abc\\nde");
    // A one-byte buffer holds only the terminator.
    EXPECT_EQ(Format(1, "%s", "abc"), "");
}

TEST(LogFormat, ControlCharactersAreFoundWhereverTheyAre)
{
    const struct
    {
        const char* m_Name;
        std::string m_Text;
        bool m_bControl;
    } kCases[] = {
        {"Plain", "Bob_123", false},
        {"Zero", std::string("Bo\0b", 4), true},
        {"LineFeedAtEnd", "Bob\n", true},
        {"Escape", "\x1b", true},
        {"Tab", "a\tb", true},
        {"Delete", "a\x7f", true},
        {"C1", "\xc2\x85", true},
        {"NoBreakSpace", "\xc2\xa0", false},
        {"LeadByteAtEnd", "a\xc2", false},
    };
    // The cases show what ContainsControlCharacter counts. C0 bytes count, including tab, zero and
    // a trailing line feed, and so do DEL and a UTF-8-encoded C1. U+00A0 does not count, and
    // neither does a lead byte cut off at the end.
    for (const auto& Case : kCases)
        EXPECT_EQ(ContainsControlCharacter(Case.m_Text.data(), Case.m_Text.size()), Case.m_bControl) << Case.m_Name;
}

TEST(LogFormat, ALoggedNicknameIsOneConsoleLine)
{
    CLogCapture Capture;
    // The nickname carries a line feed and a colour sequence that would forge a second, green INFO
    // line if printed raw.
    Context::LogWarn("CONNECT: %s revoked connection [%s]", "Eve\n\x1b[32;1m[INFO] forged", "WRONG GAME");
    // The whole warning stays inside its own colour sequence. The forged line feed and escape
    // appear as text, and the line ends in exactly one real line feed.
    EXPECT_EQ(Capture.Text(),
              "\033[33;1mCONNECT: Eve\\n\\x1B[32;1m[INFO] forged revoked connection [WRONG GAME]\033[0;0m\n");
}

// Script output has no length limit: the escaped text is whole however much it grows.
TEST(LogFormat, EscapedTextKeepsAllOfALongText)
{
    const std::string Text = std::string(1000, '\x01') + "\xC2\x85"
                                                         "end";
    EXPECT_EQ(EscapeControlCharacters(Text),
              []
              {
                  std::string Expected;
                  for (int i = 0; i < 1000; ++i)
                      Expected += "\\x01";
                  return Expected + "\\u0085end";
              }());
}

} // namespace
