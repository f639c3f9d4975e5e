// The log: line layout, level tags, banners, console colours and text that must not be a format.
#include "Engine/FileLog.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/Context.h"
#include "Engine/Logger.h"
#include "Engine/StandardStream.h"
#include "Engine/UnlimitedStream.h"

using namespace Tarnwell3D;

namespace
{

// The 60-dash rule that frames both banners; their titles are padded with dashes to the same
// width.
const std::string kDashes(60, '-');

// A context whose log file and console are both captured in memory.
class FileLogTest : public testing::Test
{
protected:
    // tmpfile gives a real FILE that console output can go to and be read back from. An empty
    // timestamp format keeps timestamps out of the compared lines.
    void SetUp() override
    {
        m_pConsole = tmpfile();
        ASSERT_NE(m_pConsole, nullptr);
        m_pContext = std::make_unique<Context>();
        m_pContext->SetConsole(m_pConsole);
        m_pContext->GetFileLog().SetTimestampFormat("");
    }
    // The context is destroyed while the console it was given is still open; only then is the file
    // closed.
    void TearDown() override
    {
        m_pContext.reset();
        fclose(m_pConsole);
    }

    // Starts the log, then Reset throws away the byte order mark and the start banner, so a test
    // sees only its own lines. LogText skips the # byte again.
    void StartLogging()
    {
        m_pContext->GetFileLog().StartLogging(m_pLog);
        m_pLog->Reset();
        m_pLog->Write("#", 1); // past position 0, so later lines carry no mark
    }
    std::string LogText() const
    {
        return std::string(reinterpret_cast<const char*>(m_pLog->GetData()) + 1, m_pLog->GetLength() - 1);
    }
    // ftell gives how much has been written. After everything is read, the position is back at the
    // end, so later output is appended and a second call sees it.
    std::string ConsoleText() const
    {
        fflush(m_pConsole);
        std::string text(static_cast<size_t>(ftell(m_pConsole)), '\0');
        rewind(m_pConsole);
        size_t got = fread(&text[0], 1, text.size(), m_pConsole);
        text.resize(got);
        return text;
    }

    FILE* m_pConsole = nullptr;
    std::unique_ptr<Context> m_pContext;
    Strong<CUnlimitedStream> m_pLog = Strong<CUnlimitedStream>::Adopt(new CUnlimitedStream());
};

struct LevelCase
{
    const char* name;
    eLogType type;
    const char* tag;
    const char* colour;
};

// GoogleTest prints the case by its name, not its bytes.
void PrintTo(const LevelCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each tag is 10 characters wide, and [CRITICAL] fills them with no trailing space. None and the
// out-of-range value 9 get no tag and the same console escape as Info.
const LevelCase kLevels[] = {
    {"None", LOGTYPE_NONE, "", "\033[32;1m"},
    {"Verbose", LOGTYPE_VERBOSE, "[VERBOSE] ", "\033[32;1m"},
    {"Debug", LOGTYPE_DEBUG, "[DEBUG]   ", "\033[32;1m"},
    {"Info", LOGTYPE_INFO, "[INFO]    ", "\033[32;1m"},
    {"Warn", LOGTYPE_WARN, "[WARN]    ", "\033[33;1m"},
    {"Error", LOGTYPE_ERROR, "[ERROR]   ", "\033[31;1m"},
    {"Critical", LOGTYPE_CRITICAL, "[CRITICAL]", "\033[37;41m"},
    {"OutOfRange", static_cast<eLogType>(9), "", "\033[32;1m"},
};

class FileLogLevelTest : public FileLogTest, public testing::WithParamInterface<LevelCase>
{
};

// The same message ends in CR LF in the file, and in the reset escape and a bare LF on the
// console.
TEST_P(FileLogLevelTest, TagsTheLineAndColoursTheConsole)
{
    const LevelCase& c = GetParam();
    StartLogging();
    Context::LogMessage(c.type, "value %d", 42);
    EXPECT_EQ(LogText(), std::string(c.tag) + "value 42\r\n");
    EXPECT_EQ(ConsoleText(), std::string(c.colour) + "value 42\033[0;0m\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, FileLogLevelTest, testing::ValuesIn(kLevels),
                         [](const testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.name); });

TEST_F(FileLogTest, ShorthandsUseTheirLevels)
{
    StartLogging();
    Context::Log("a");
    Context::LogWarn("b");
    Context::LogError("c");
    EXPECT_EQ(LogText(), "[INFO]    a\r\n[WARN]    b\r\n[ERROR]   c\r\n");
    EXPECT_EQ(ConsoleText(), "\033[32;1ma\033[0;0m\n\033[33;1mb\033[0;0m\n\033[31;1mc\033[0;0m\n");
}

TEST_F(FileLogTest, NewFileStartsWithTheMarkAndTheStartBanner)
{
    // Calls StartLogging directly, so the stream keeps what a new file gets: the byte order mark,
    // the framed start banner, a version line, the platform line, and the system and machine names
    // from uname.
    m_pContext->GetFileLog().StartLogging(m_pLog);
    struct utsname names;
    ASSERT_EQ(uname(&names), 0);
    std::string expected = "\xEF\xBB\xBF" + kDashes + "\r\n" +
                           "--------------------- Logging Started ----------------------\r\n" + kDashes + "\r\n" +
                           "Tarnwell 1.2.0\r\nPlatform: Linux\r\n" + names.sysname + " " + names.machine + "\r\n" +
                           kDashes + "\r\n";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m_pLog->GetData()), m_pLog->GetLength()), expected);
}

TEST_F(FileLogTest, DestroyingTheContextWritesTheEndBannerAndWithdrawsIt)
{
    StartLogging();
    EXPECT_EQ(Context::Get(), m_pContext.get());
    m_pContext.reset();
    EXPECT_EQ(Context::Get(), nullptr);
    EXPECT_EQ(LogText(),
              kDashes + "\r\n" + "---------------------- Logging Ended -----------------------\r\n" + kDashes + "\r\n");
    // A count of 1 means only the fixture's m_pLog still refers to the stream.
    int references = m_pLog->GetRefCount();
    EXPECT_EQ(references, 1);   // the log let go of the stream
    Context::Log("no context"); // still reaches standard output, touches nothing else
}

TEST_F(FileLogTest, TimestampComesFirstInAngleBrackets)
{
    StartLogging();
    // Both the tagged warning and the untagged Print get the bracketed timestamp ahead of
    // everything else.
    m_pContext->GetFileLog().SetTimestampFormat("stamp");
    Context::LogWarn("w");
    m_pContext->GetFileLog().Print("p");
    EXPECT_EQ(LogText(), "<stamp> [WARN]    w\r\n<stamp> p\r\n");
}

TEST_F(FileLogTest, TimestampFormatIsCutAt63Characters)
{
    m_pContext->GetFileLog().SetTimestampFormat(std::string(100, 't').c_str());
    // 100 characters go in and 63 come back.
    EXPECT_EQ(std::string(m_pContext->GetFileLog().GetTimestampFormat()), std::string(63, 't'));
}

TEST_F(FileLogTest, OneTrailingLineFeedIsDropped)
{
    StartLogging();
    Context::Log("one\n");
    Context::Log("two\n\n");
    // Only one line feed is removed, so the second message keeps one LF ahead of the CR LF.
    EXPECT_EQ(LogText(), "[INFO]    one\r\n[INFO]    two\n\r\n");
}

TEST_F(FileLogTest, LongTextIsCutAt4095BytesAndKeepsItsLineEnd)
{
    StartLogging();
    std::string big(5000, 'z');
    Context::Log("%s", big.c_str());
    // 5000 characters through the formatting path are cut to 4095 and still end in CR LF. The
    // 10000-character WriteToLog line is checked only on its last three bytes.
    EXPECT_EQ(LogText(), "[INFO]    " + std::string(4095, 'z') + "\r\n");
    m_pLog->Reset();
    m_pLog->Write("#", 1);
    m_pContext->GetFileLog().WriteToLog(LOGTYPE_INFO, std::string(10000, 'q').c_str());
    std::string line = LogText();
    EXPECT_EQ(line.substr(line.size() - 3), "q\r\n");
}

TEST_F(FileLogTest, LoggerTextIsNeverAFormat)
{
    StartLogging();
    Logger logger;
    // The % sequences in Log's text, %n included, are written as they are; only LogFormatted
    // expands arguments.
    logger.Log(LOGTYPE_INFO, "100%s %n %d");
    logger.LogFormatted(LOGTYPE_WARN, "%s=%d", "x", 3);
    EXPECT_EQ(LogText(), "[INFO]    100%s %n %d\r\n[WARN]    x=3\r\n");
}

TEST_F(FileLogTest, WithoutALogFileOnlyTheConsoleGetsTheText)
{
    // StartLogging is never called here, so the captured stream stays empty.
    Context::Log("quiet");
    EXPECT_EQ(m_pLog->GetLength(), 0);
    EXPECT_EQ(ConsoleText(), "\033[32;1mquiet\033[0;0m\n");
}

TEST_F(FileLogTest, UserAgentNamesEngineAndSystem)
{
    struct utsname names;
    ASSERT_EQ(uname(&names), 0);
    // Two spaces separate the version from the opening bracket, and AddUserAgent appends its text
    // after a single space.
    std::string expected = std::string("Tarnwell3D/1.2.0  (") + names.sysname + " " + names.machine + ")";
    EXPECT_EQ(std::string(m_pContext->GetUserAgent()), expected);
    m_pContext->AddUserAgent("Brindle/1.6.1");
    EXPECT_EQ(std::string(m_pContext->GetUserAgent()), expected + " Brindle/1.6.1");
}

} // namespace

namespace
{

// What another process would read from the log file right now, not what the writer buffers.
std::string ReadBack(const std::string& path)
{
    // Reads the file through its own handle, in 4096-byte pieces, until fread returns 0. A file
    // that cannot be opened reads as empty.
    std::string text;
    if (FILE* file = fopen(path.c_str(), "rb"))
    {
        char chunk[4096];
        for (size_t got; (got = fread(chunk, 1, sizeof(chunk), file)) > 0;)
            text.append(chunk, got);
        fclose(file);
    }
    return text;
}

struct FlushCase
{
    const char* m_Name;
    eLogType m_Type;
    bool m_bFlushCalled;
};

void PrintTo(const FlushCase& c, std::ostream* os)
{
    *os << c.m_Name;
}

// Warnings and worse must reach the file without a Flush call; information and verbose lines are
// checked only after one.
const FlushCase kFlushCases[] = {
    {"WarningAtOnce", LOGTYPE_WARN, false},      {"ErrorAtOnce", LOGTYPE_ERROR, false},
    {"CriticalAtOnce", LOGTYPE_CRITICAL, false}, {"InformationOnFlush", LOGTYPE_INFO, true},
    {"VerboseOnFlush", LOGTYPE_VERBOSE, true},
};

class FileLogFlush : public testing::TestWithParam<FlushCase>
{
};

TEST_P(FileLogFlush, LineIsInTheFileWithoutClosingIt)
{
    const FlushCase& Case = GetParam();
    char path[] = "/tmp/brindle-logXXXXXX";
    // mkstemp creates an empty file with a unique name. It is closed here because the stream opens
    // it again with r+b, which needs the file to exist.
    const int descriptor = mkstemp(path);
    ASSERT_GE(descriptor, 0);
    close(descriptor);
    {
        FILE* console = tmpfile();
        Context context;
        context.SetConsole(console);
        Strong<Stream> file = Strong<Stream>::Adopt(CStandardStream::Open(path, "r+b"));
        ASSERT_NE(file.Get(), nullptr);
        context.GetFileLog().StartLogging(file.Get());
        Context::LogMessage(Case.m_Type, "the line before the crash");
        if (Case.m_bFlushCalled)
            context.GetFileLog().Flush();
        // Reads back while the context is alive and the stream is open, so only bytes already
        // written through to the file count.
        EXPECT_NE(ReadBack(path).find("the line before the crash"), std::string::npos) << ReadBack(path);
        EXPECT_NE(ReadBack(path).find("Logging Started"), std::string::npos); // earlier lines go along
        // The console is pointed back at stdout before the temporary FILE is closed, so the
        // context never holds a closed FILE.
        context.SetConsole(stdout);
        fclose(console);
    }
    // The inner scope has ended, destroying the context and the stream, before the file is
    // removed.
    unlink(path);
}

INSTANTIATE_TEST_SUITE_P(Levels, FileLogFlush, testing::ValuesIn(kFlushCases),
                         [](const testing::TestParamInfo<FlushCase>& Info) { return std::string(Info.param.m_Name); });

} // namespace
