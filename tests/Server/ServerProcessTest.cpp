// End-to-end: runs the built brindle-server in a folder of its own (files resolve relative to the
// executable's folder) and checks what an operator sees: the console, the log file, the exit status.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using namespace std::chrono_literals;

std::string ReadFile(const std::string& Path)
{
    std::ifstream File(Path, std::ios::binary);
    std::stringstream Text;
    Text << File.rdbuf();
    return Text.str();
}

// A loopback port that is free right now, for the given socket type.
uint16_t FindFreePort(int Type)
{
    const int Socket = socket(AF_INET, Type, 0);
    sockaddr_in Address = {};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t Length = sizeof(Address);
    bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof(Address));
    getsockname(Socket, reinterpret_cast<sockaddr*>(&Address), &Length);
    close(Socket);
    return ntohs(Address.sin_port);
}

class ServerProcess : public testing::Test
{
protected:
    void SetUp() override
    {
        char szFolder[] = "/tmp/brindle-e2eXXXXXX";
        ASSERT_NE(mkdtemp(szFolder), nullptr);
        m_Folder = szFolder;
        const std::string Copy = "cp " BRINDLE_BINARY_DIR "/Server/brindle-server " + m_Folder + "/";
        ASSERT_EQ(std::system(Copy.c_str()), 0);
    }

    void TearDown() override
    {
        if (m_Pid > 0)
        {
            kill(m_Pid, SIGKILL);
            waitpid(m_Pid, nullptr, 0);
        }
        std::system(("rm -rf " + m_Folder).c_str());
    }

    void WriteConfig(const std::string& Body)
    {
        std::ofstream(m_Folder + "/server.xml") << "<server>" << Body << "</server>";
    }

    // Starts the server in its folder with standard input closed (bCloseInput) or /dev/null.
    void Start(const std::vector<const char*>& Arguments, bool bCloseInput)
    {
        m_Pid = fork();
        ASSERT_GE(m_Pid, 0);
        if (m_Pid == 0)
        {
            if (chdir(m_Folder.c_str()) != 0)
                _exit(127);
            const int Output = open("console.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(Output, STDOUT_FILENO);
            dup2(Output, STDERR_FILENO);
            if (bCloseInput)
                close(STDIN_FILENO);
            else
                dup2(open("/dev/null", O_RDONLY), STDIN_FILENO);
            std::vector<char*> Argv = {const_cast<char*>("./brindle-server")};
            for (const char* pszArgument : Arguments)
                Argv.push_back(const_cast<char*>(pszArgument));
            Argv.push_back(nullptr);
            execv("./brindle-server", Argv.data());
            _exit(127);
        }
    }

    std::string Console() { return ReadFile(m_Folder + "/console.txt"); }

    bool WaitForConsole(const std::string& Text, std::chrono::seconds Timeout)
    {
        for (auto End = std::chrono::steady_clock::now() + Timeout; std::chrono::steady_clock::now() < End;)
        {
            if (Console().find(Text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    // The exit status, or -1 when the process did not end in time (it is then killed).
    int WaitForExit(std::chrono::seconds Timeout)
    {
        for (auto End = std::chrono::steady_clock::now() + Timeout; std::chrono::steady_clock::now() < End;)
        {
            int Status = 0;
            if (waitpid(m_Pid, &Status, WNOHANG) == m_Pid)
            {
                m_Pid = -1;
                return WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
            }
            std::this_thread::sleep_for(20ms);
        }
        return -1;
    }

    std::string m_Folder;
    pid_t m_Pid = -1;
};

TEST_F(ServerProcess, StartsLogsAndStopsOnInterrupt)
{
    const uint16_t Port = FindFreePort(SOCK_DGRAM);
    WriteConfig("<logpath>logs</logpath><bindip>127.0.0.1</bindip><port>" + std::to_string(Port) + "</port><httpport>" +
                std::to_string(FindFreePort(SOCK_STREAM)) +
                "</httpport><maxplayers>16</maxplayers><resources><resource src=\"missing\"/></resources>");
    Start({"-noinput"}, false);

    const std::string Listening = "Server is now listening on port " + std::to_string(Port) + " max players 16...";
    ASSERT_TRUE(WaitForConsole(Listening, 10s)) << Console();
    std::this_thread::sleep_for(300ms); // a few idle passes of the main loop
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
        Position = Found;
    }
    EXPECT_NE(Console().find("Server shutting down..."), std::string::npos);
}

struct FailureCase
{
    const char* m_Name;
    std::vector<const char*> m_Arguments;
    bool m_bWriteConfig;
    const char* m_Message;
};

class ServerProcessFailure : public ServerProcess, public testing::WithParamInterface<FailureCase>
{
};

TEST_P(ServerProcessFailure, ExitsWithStatusOneWithoutWaitingForAKey)
{
    const FailureCase& Case = GetParam();
    if (Case.m_bWriteConfig)
        WriteConfig("<port>22000</port>");
    Start(Case.m_Arguments, true);
    EXPECT_EQ(WaitForExit(10s), 1) << Console();
    const std::string Text = Console();
    EXPECT_NE(Text.find(Case.m_Message), std::string::npos) << Text;
    EXPECT_NE(Text.find("Press any key to continue ..."), std::string::npos) << Text;
}

const FailureCase kFailureCases[] = {
    {"NoServerXml", {}, false, "I can't start because server.xml doesn't exist..."},
    {"MissingConfigOption", {"-config", "missing.xml"}, true, "I can't start because server.xml doesn't exist..."},
    {"PortOutOfRange", {"-port", "70000"}, true, "The -port value \"70000\" is not a number from 0 to 65535!"},
};

INSTANTIATE_TEST_SUITE_P(StartUp, ServerProcessFailure, testing::ValuesIn(kFailureCases),
                         [](const testing::TestParamInfo<FailureCase>& Info)
                         { return std::string(Info.param.m_Name); });
} // namespace
