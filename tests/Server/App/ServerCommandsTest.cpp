// The server's native commands and chat, on an in-process server with a recording transport.
#include <gtest/gtest.h>

#include <string>

#include "tests/Engine/LogCapture.h"
#include "tests/Server/InProcessServer.h"

namespace
{
// An in-process gta:iii server with one admitted client, Bob, in slot 0. Run calls the command
// handlers directly with a chosen caller and trust flag, and Broadcasts decodes the chat the
// server sent to everyone.
class ServerCommandsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Server.Start("<port>0</port><bindip>127.0.0.1</bindip><game>gta:iii</game>"));
        m_pBob = m_Server.Admit(0, "Bob", 1);
        ASSERT_NE(m_pBob, nullptr);
        // Clears whatever admitting Bob sent, so Broadcasts sees only what each test causes.
        m_Server.Transport().m_Sent.clear();
    }

    CNetMachine* Console() { return m_Server.Server().GetConsoleClient(); }
    bool Run(const char* pszLine, CNetMachine* pCaller, bool bTrusted)
    {
        // Returns false for a line that no handler recognised, as
        // UnknownCommandAnswersTheConsoleOnly shows.
        return m_Server.Server().GetCommandHandlers().ConsoleCommandOnly(pszLine, pCaller, bTrusted);
    }
    // The texts of the PACKET_CHAT messages sent to everybody since SetUp, each with its colour.
    std::vector<std::string> Broadcasts()
    {
        std::vector<std::string> Texts;
        for (const auto& Sent : m_Server.Transport().m_Sent)
        {
            // A null peer marks a send to every client. Packets shorter than 16 bytes are skipped
            // so that the colour bytes can be read.
            if (Sent.Id() != PACKET_CHAT || Sent.peer != nullptr || Sent.bytes.size() < 16)
                continue;
            // Bytes 12 to 15 form the colour, least significant first. The text runs from byte 16
            // to the end, and each entry reads text|colour, for example Console: hi there|1.
            const uint32_t Colour = Sent.bytes[12] | Sent.bytes[13] << 8 | Sent.bytes[14] << 16 | Sent.bytes[15] << 24;
            Texts.push_back(std::string(Sent.bytes.begin() + 16, Sent.bytes.end()) + "|" + std::to_string(Colour));
        }
        return Texts;
    }

    // m_Log is declared before m_Server, so capture starts before the server is built and ends
    // after it is destroyed.
    CLogCapture m_Log;
    CInProcessServer m_Server;
    CNetMachine* m_pBob = nullptr;
};

TEST_F(ServerCommandsTest, ConsoleSayChatsAsTheConsole)
{
    EXPECT_TRUE(Run("say hi there\n", Console(), true));
    EXPECT_NE(m_Log.Text().find("Console: hi there"), std::string::npos);
    EXPECT_EQ(Broadcasts(), std::vector<std::string>{"Console: hi there|1"});
}

TEST_F(ServerCommandsTest, StartupFileLinesRunAsTheConsole)
{
    // A line with a leading slash runs as a command; a line without one is chatted as the console.
    m_Server.Server().ConsoleCommand("/say from the file");
    m_Server.Server().ConsoleCommand("plain text chats");
    EXPECT_EQ(Broadcasts(), (std::vector<std::string>{"Console: from the file|1", "Console: plain text chats|1"}));
}

TEST_F(ServerCommandsTest, UnknownCommandAnswersTheConsoleOnly)
{
    // The reply is logged only when the caller is the console. Bob gets no log line, even as an
    // administrator calling with trust.
    const char* const kReply =
        "'hello' is not recognized as an internal or external command, operable program or batch file.";
    EXPECT_FALSE(Run("hello", m_pBob, false));
    EXPECT_EQ(m_Log.Text().find(kReply), std::string::npos);
    m_pBob->SetAdministrator(true);
    EXPECT_FALSE(Run("hello", m_pBob, true));
    EXPECT_EQ(m_Log.Text().find(kReply), std::string::npos);
    EXPECT_FALSE(Run("hello", Console(), true));
    EXPECT_NE(m_Log.Text().find(kReply), std::string::npos);
}

// The payload of a client's PACKET_COMMAND or PACKET_CHAT: each text as a uint32 length and its bytes.
std::vector<uint8_t> Texts(const std::vector<std::string>& Parts)
{
    // Each length goes out least significant byte first; "abc" gives 03 00 00 00 followed by the
    // three letters.
    std::vector<uint8_t> Bytes;
    for (const std::string& Part : Parts)
    {
        for (int Shift = 0; Shift < 32; Shift += 8)
            Bytes.push_back(uint8_t(Part.size() >> Shift));
        Bytes.insert(Bytes.end(), Part.begin(), Part.end());
    }
    return Bytes;
}

TEST_F(ServerCommandsTest, PlayerChatIsLoggedAndRelayed)
{
    m_Server.Send(0, PACKET_CHAT, Texts({"abc"}));
    EXPECT_NE(m_Log.Text().find("Bob: abc"), std::string::npos);
    EXPECT_EQ(Broadcasts(), std::vector<std::string>{"Bob: abc|1"});
}

TEST_F(ServerCommandsTest, PlayerChatCannotForgeLogLines)
{
    // A line feed and an escape byte would start a fake log line or control the terminal; the log
    // must show them as \n and \x1B instead.
    m_Server.Send(0, PACKET_CHAT, Texts({"hi\n[ERROR]   forged\x1b[2J"}));
    const std::string Log = m_Log.Text();
    EXPECT_NE(Log.find("Bob: hi\\n[ERROR]   forged\\x1B[2J"), std::string::npos) << Log;
    EXPECT_EQ(Log.find("\n[ERROR]   forged"), std::string::npos);
}

struct PlayerCommandCase
{
    const char* name;
    bool administrator;
    std::string parameters;
    bool runs;
};

// An administrator's say still runs with 255 parameter bytes but not with 256; a plain player runs
// nothing, so nothing is broadcast.
const PlayerCommandCase kPlayerCommandCases[] = {
    {"PlayerCannotRunConsoleCommands", false, "hello", false},
    {"AdministratorCan", true, "hello", true},
    {"LongestParameters", true, std::string(255, 'p'), true},
    {"ParametersTooLong", true, std::string(256, 'p'), false},
};

class PlayerCommandTest : public ServerCommandsTest, public testing::WithParamInterface<PlayerCommandCase>
{
};

TEST_P(PlayerCommandTest, RunsWithTheClientsTrust)
{
    const PlayerCommandCase& c = GetParam();
    m_pBob->SetAdministrator(c.administrator);
    // The command name and its parameters travel as two length-prefixed texts.
    m_Server.Send(0, PACKET_COMMAND, Texts({"say", c.parameters}));
    const std::vector<std::string> Expected = {"Bob: " + c.parameters + "|1"};
    EXPECT_EQ(Broadcasts(), c.runs ? Expected : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Commands, PlayerCommandTest, testing::ValuesIn(kPlayerCommandCases),
                         [](const testing::TestParamInfo<PlayerCommandCase>& info) { return info.param.name; });

struct QuitCase
{
    const char* name;
    const char* line;
    bool trusted;
    bool stops;
};

// quit and exit are recognised in any case, with or without the line feed, but only from a trusted
// caller; say quit only chats.
const QuitCase kQuitCases[] = {
    {"QuitFromConsole", "quit\n", true, true},
    {"ExitFromConsole", "EXIT", true, true},
    {"QuitFromPlayer", "quit", false, false},
    {"SayIsNotQuit", "say quit", true, false},
};

class ServerQuitTest : public ServerCommandsTest, public testing::WithParamInterface<QuitCase>
{
};

TEST_P(ServerQuitTest, OnlyTrustedCallersStopTheServer)
{
    const QuitCase& c = GetParam();
    Run(c.line, c.trusted ? Console() : m_pBob, c.trusted);
    // OnFrame returns false once a stop has been requested, so its negation tells whether the line
    // stopped the server.
    EXPECT_EQ(!m_Server.Server().OnFrame(), c.stops);
}

INSTANTIATE_TEST_SUITE_P(Commands, ServerQuitTest, testing::ValuesIn(kQuitCases),
                         [](const testing::TestParamInfo<QuitCase>& info) { return info.param.name; });
} // namespace
