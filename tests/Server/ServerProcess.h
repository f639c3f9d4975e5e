// Test helper for end-to-end tests: runs the built brindle-server in a temporary folder of its own
// (files resolve relative to the executable's folder) with a server.xml the test writes, and reads
// back what an operator sees: the console, the log file, the exit status. One process per fixture,
// driven from the test's thread; TearDown kills a process that is still running and fails the test
// when the console holds a sanitizer report.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "tests/Server/ServerProcessTools.h"

using namespace std::chrono_literals;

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
        if (m_ConsoleInput >= 0)
            close(m_ConsoleInput);
        if (m_Pid > 0)
        {
            kill(m_Pid, SIGKILL);
            waitpid(m_Pid, nullptr, 0);
        }
        // In a sanitizer build the server reports a fault on its console, even one that no reply showed.
        const std::string Text = Console();
        EXPECT_EQ(Text.find("Sanitizer"), std::string::npos) << Text;
        EXPECT_EQ(Text.find("runtime error:"), std::string::npos) << Text;
        std::system(("rm -rf " + m_Folder).c_str());
    }

    void WriteConfig(const std::string& Body)
    {
        std::ofstream(m_Folder + "/server.xml") << "<server>" << Body << "</server>";
    }

    // Starts the server in its folder with standard input closed (bCloseInput) or /dev/null.
    void Start(const std::vector<const char*>& Arguments, bool bCloseInput)
    {
        m_Pid = StartServerIn(m_Folder, Arguments, bCloseInput);
        ASSERT_GE(m_Pid, 0);
    }

    // Starts the server with a pipe on its standard input, into which Type() writes.
    void StartWithConsole(const std::vector<const char*>& Arguments)
    {
        int Pipe[2];
        ASSERT_EQ(pipe(Pipe), 0);
        m_Pid = StartServerIn(m_Folder, Arguments, false, Pipe[0]);
        close(Pipe[0]);
        m_ConsoleInput = Pipe[1];
        ASSERT_GE(m_Pid, 0);
    }
    // Types a line (a line feed is added) at the server's console.
    void Type(const std::string& Line)
    {
        const std::string Text = Line + "\n";
        ASSERT_EQ(write(m_ConsoleInput, Text.data(), Text.size()), static_cast<ssize_t>(Text.size()));
    }

    // Writes a file (folders made on the way); Path is relative to the server's folder.
    void WriteFile(const std::string& Path, const std::string& Content)
    {
        const std::string Full = m_Folder + "/" + Path;
        std::system(("mkdir -p '" + Full.substr(0, Full.rfind('/')) + "'").c_str());
        std::ofstream(Full, std::ios::binary) << Content;
    }

    std::string Console() { return ReadFile(m_Folder + "/console.txt"); }

    bool WaitForConsole(const std::string& Text, std::chrono::seconds Timeout)
    {
        return WaitForFileText(m_Folder + "/console.txt", Text, Timeout);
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
    int m_ConsoleInput = -1; // the write end of the server's standard input, when piped
};
