// The free-port helper that every end-to-end test relies on: ctest runs test programs side by
// side, and a port handed to two of them, or to a client socket the kernel binds meanwhile, makes
// a server fail to start now and then.
#include <gtest/gtest.h>

#include <set>
#include <sys/wait.h>

#include "tests/Server/ServerProcessTools.h"

namespace
{
constexpr int kPortsPerProcess = 40;

// Asks for ports in a child process, which keeps them reserved until it is told to end.
struct PortAsker
{
    pid_t m_Pid = -1;
    int m_Ports = -1; // read end: the child's ports
    int m_End = -1;   // write end: closing it ends the child

    void Start()
    {
        int Ports[2], End[2];
        ASSERT_EQ(pipe(Ports), 0);
        ASSERT_EQ(pipe(End), 0);
        m_Pid = fork();
        ASSERT_GE(m_Pid, 0);
        if (m_Pid == 0)
        {
            close(End[1]);
            for (int i = 0; i < kPortsPerProcess; ++i)
            {
                const uint16_t Port = FindFreePort();
                if (write(Ports[1], &Port, sizeof(Port)) != sizeof(Port))
                    _exit(1);
            }
            char Byte;
            while (read(End[0], &Byte, 1) > 0)
            {
            }
            _exit(0);
        }
        close(Ports[1]);
        close(End[0]);
        m_Ports = Ports[0];
        m_End = End[1];
    }
    std::vector<uint16_t> Ports()
    {
        std::vector<uint16_t> Result(kPortsPerProcess);
        size_t Wanted = Result.size() * sizeof(uint16_t), Got = 0;
        for (ssize_t n;
             Got < Wanted && (n = read(m_Ports, reinterpret_cast<char*>(Result.data()) + Got, Wanted - Got)) > 0;)
            Got += static_cast<size_t>(n);
        EXPECT_EQ(Got, Wanted);
        return Result;
    }
    ~PortAsker()
    {
        close(m_End);
        close(m_Ports);
        if (m_Pid > 0)
            waitpid(m_Pid, nullptr, 0);
    }
};

TEST(FindFreePort, ProcessesNeverShareAPortAndTheKernelNeverHandsItOut)
{
    PortAsker First, Second;
    First.Start();
    Second.Start();
    std::set<uint16_t> Seen;
    for (PortAsker* pAsker : {&First, &Second})
        for (uint16_t Port : pAsker->Ports())
        {
            EXPECT_NE(Port, 0);
            EXPECT_LT(Port, ServerProcessDetail::FirstEphemeralPort());
            EXPECT_TRUE(Seen.insert(Port).second) << "port " << Port << " given twice";
        }
    // And this process, asking while both still hold theirs, gets none of them.
    for (int i = 0; i < kPortsPerProcess; ++i)
        EXPECT_TRUE(Seen.insert(FindFreePort()).second);
}
} // namespace
