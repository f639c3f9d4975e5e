// End-to-end: runs the built brindle-server in a folder of its own (files resolve relative to the
// executable's folder) and checks what an operator sees: the console, the log file, the exit status.
#include "tests/Server/ServerProcess.h"

namespace
{
// Runs one whole life of the process: startup with a resource that does not exist, the listening
// line on the console, a SIGINT, then the log file read back for its milestones in order.
TEST_F(ServerProcess, StartsLogsAndStopsOnInterrupt)
{
    const uint16_t Port = FindFreePort();
    // Two FindFreePort calls give distinct game and HTTP ports, since a port is never handed out
    // twice in one process; the one missing resource produces the ERROR and the 0/1 WARN lines
    // expected below.
    WriteConfig("<logpath>logs</logpath><bindip>127.0.0.1</bindip><port>" + std::to_string(Port) + "</port><httpport>" +
                std::to_string(FindFreePort()) +
                "</httpport><maxplayers>16</maxplayers><resources><resource src=\"missing\"/></resources>");
    Start({"-noinput"}, false);

    const std::string Listening = "Server is now listening on port " + std::to_string(Port) + " max players 16...";
    ASSERT_TRUE(WaitForConsole(Listening, 10s)) << Console();
    std::this_thread::sleep_for(300ms); // a few idle passes of the main loop
    // A zero exit status is expected after SIGINT, so the signal must lead to an orderly shutdown
    // that still writes the closing log lines.
    ASSERT_EQ(kill(m_Pid, SIGINT), 0);
    EXPECT_EQ(WaitForExit(10s), 0) << Console();

    const std::string Log = ReadFile(m_Folder + "/logs/ServerLog.log");
    const char* const kLines[] = {
        "Logging Started",
        "[INFO]    Server is starting...",
        "[INFO]    Multithreading: disabled",
        Listening.c_str(),
        "[INFO]    Starting resources...",
        "[ERROR]   Error loading resource missing: resource not found!",
        "[WARN]    0/1 Resources loaded, 1 failed",
        "[INFO]    Server shutting down...",
        "Logging Ended",
    };
    size_t Position = 0;
    for (const char* pszLine : kLines)
    {
        const size_t Found = Log.find(pszLine, Position);
        ASSERT_NE(Found, std::string::npos) << "missing, or out of order: " << pszLine << "\n" << Log;
        // Position becomes the match's start, not its end, so each search begins at the previous
        // line; an entry found earlier in the log than the one before it fails the assertion.
        Position = Found;
    }
    EXPECT_NE(Console().find("Server shutting down..."), std::string::npos);
}

// A server.xml cut short still starts with what was read, and the operator sees where it broke.
TEST_F(ServerProcess, TruncatedConfigStartsWithWhatWasReadAndSaysWhere)
{
    const uint16_t Port = FindFreePort();
    std::ofstream(m_Folder + "/server.xml")
        << "<server>\n<bindip>127.0.0.1</bindip>\n<port>" << Port << "</port><httpserver>false</httpserver>\n"
        << "<maxplayers>16</maxplayers>\n<servername>cut";
    Start({"-noinput"}, false);

    ASSERT_TRUE(WaitForConsole("Server is now listening on port " + std::to_string(Port) + " max players 16", 10s))
        << Console();
    EXPECT_NE(Console().find("server.xml is malformed at line 5, column 16: Error reading Element value."),
              std::string::npos)
        << Console();
}

struct FailureCase
{
    const char* m_Name;
    std::vector<const char*> m_Arguments;
    bool m_bWriteConfig;
    const char* m_Message;
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.m_Name;
}

class ServerProcessFailure : public ServerProcess, public testing::WithParamInterface<FailureCase>
{
};

TEST_P(ServerProcessFailure, ExitsWithStatusOneWithoutWaitingForAKey)
{
    const FailureCase& Case = GetParam();
    // With m_bWriteConfig false no server.xml exists; with true a config holding only a port
    // exists, so the failure has to come from the arguments.
    if (Case.m_bWriteConfig)
        WriteConfig("<port>22000</port>");
    Start(Case.m_Arguments, true);
    EXPECT_EQ(WaitForExit(10s), 1) << Console();
    const std::string Text = Console();
    EXPECT_NE(Text.find(Case.m_Message), std::string::npos) << Text;
    // The prompt text must appear even though the exit is awaited within ten seconds, so the
    // server prints it here without blocking on input.
    EXPECT_NE(Text.find("Press any key to continue ..."), std::string::npos) << Text;
}

// MissingConfigOption expects the server.xml message although -config names missing.xml; 70000 is
// above both 65535 for -port and 127 for -maxplayers.
const FailureCase kFailureCases[] = {
    {"NoServerXml", {}, false, "I can't start because server.xml doesn't exist..."},
    {"MissingConfigOption", {"-config", "missing.xml"}, true, "I can't start because server.xml doesn't exist..."},
    {"PortOutOfRange", {"-port", "70000"}, true, "The port must be a number from 0 to 65535, not \"70000\"!"},
    {"MaxPlayersOutOfRange",
     {"-maxplayers", "70000"},
     true,
     "The max players should not be set to anything more than 127!"},
};

INSTANTIATE_TEST_SUITE_P(StartUp, ServerProcessFailure, testing::ValuesIn(kFailureCases),
                         [](const testing::TestParamInfo<FailureCase>& Info)
                         { return std::string(Info.param.m_Name); });
} // namespace
