// Test helper for end-to-end tests: runs the built brindle-server in a temporary folder of its own
// (files resolve relative to the executable's folder) with a server.xml the test writes, and reads
// back what an operator sees: the console, the log file, the exit status. One process per fixture,
// driven from the test's thread; TearDown kills a process that is still running.
#pragma once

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

using namespace std::chrono_literals;

inline std::string ReadFile(const std::string& Path)
{
    std::ifstream File(Path, std::ios::binary);
    std::stringstream Text;
    Text << File.rdbuf();
    return Text.str();
}

// A loopback port that is free right now, for the given socket type.
inline uint16_t FindFreePort(int Type)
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
