/*
 * Tests the timing and stop paths of the server's main loop and its start-up. TakeDeadline is
 * checked against a table of tick values, some of them past the 32-bit wrap. OnFrame and MainLoop
 * run on CInProcessServer, whose transport counts network updates, so the tests can see that a
 * stop ends a pass before the network is touched. StartServer is checked for the console machine
 * it installs and for failing when the remote console's port is taken. CRecordingServer shows
 * which queued console lines the loop passes to ConsoleCommandOnly.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Network/ENetSystem.h"
#include "Server/App/Deadline.h"
#include "tests/Server/InProcessServer.h"
#include "tests/Server/ServerTestSupport.h"

namespace
{
// One TakeDeadline call: the stored deadline m_Next, the current tick m_Now and the interval, with
// the expected result and the deadline left afterwards.
struct DeadlineCase
{
    const char* m_Name;
    uint64_t m_Next;
    uint64_t m_Now;
    uint32_t m_Interval;
    bool m_bDue;
    uint64_t m_NextAfter;
};

// Lets gtest name a failing case by m_Name instead of dumping the struct's bytes.
void PrintTo(const DeadlineCase& c, std::ostream* os)
{
    *os << c.m_Name;
}

constexpr uint64_t k2To32 = uint64_t(1) << 32;

// A deadline is due only when it lies strictly before now, and the next one counts from now, not
// from the old deadline. In FirstPass 0 < 1, so the deadline becomes 1 + 1000 = 1001, not 0 +
// 1000. The wrap cases use 64-bit ticks on either side of 2^32: 2^32 - 10 lies before 2^32 + 5,
// and the next deadline is 2^32 + 1005.
const DeadlineCase kDeadlineCases[] = {
    {"FirstPass", 0, 1, 1000, true, 1001},
    {"NotYet", 2000, 1500, 1000, false, 2000},
    {"ExactlyNowIsNotBefore", 2000, 2000, 1000, false, 2000},
    {"IntervalZeroEveryMillisecond", 2000, 2001, 0, true, 2001},
    // A 32-bit tick count wraps after about 49 days; these deadlines are on either side of it.
    {"AcrossThe32BitWrap", k2To32 - 10, k2To32 + 5, 1000, true, k2To32 + 1005},
    {"AfterTheWrapNotYetDue", k2To32 + 1005, k2To32 + 6, 1000, false, k2To32 + 1005},
    {"JustBeforeTheWrapNotYetDue", k2To32 + 500, k2To32 - 100, 1000, false, k2To32 + 500},
};

class DeadlineTest : public testing::TestWithParam<DeadlineCase>
{
};

TEST_P(DeadlineTest, IsTakenOnlyOnceItLiesBeforeNow)
{
    const DeadlineCase& Case = GetParam();
    // A local copy, because TakeDeadline writes the new deadline back through its first argument.
    uint64_t Next = Case.m_Next;
    EXPECT_EQ(TakeDeadline(Next, Case.m_Now, Case.m_Interval), Case.m_bDue);
    EXPECT_EQ(Next, Case.m_NextAfter);
}

INSTANTIATE_TEST_SUITE_P(Times, DeadlineTest, testing::ValuesIn(kDeadlineCases),
                         [](const testing::TestParamInfo<DeadlineCase>& Info)
                         { return std::string(Info.param.m_Name); });

TEST(MainLoop, StopRequestOrSignalEndsThePassBeforeTheNetwork)
{
    CLogCapture Capture;
    {
        // The first pass updates the transport once. After the stop signal, OnFrame returns false
        // with m_Updates still 1, so the stop check comes before the network update.
        CInProcessServer Server;
        EXPECT_TRUE(Server.Server().OnFrame());
        EXPECT_EQ(Server.Transport().m_Updates, 1);
        Server.Server().GetStopSignal().Signal(); // what the interrupt handler does
        EXPECT_FALSE(Server.Server().OnFrame());
        EXPECT_EQ(Server.Transport().m_Updates, 1);
    }
    {
        CInProcessServer Server;
        Server.Server().RequestStop(); // what "quit" does
        Server.Server().MainLoop();    // returns at its first check
        // No pass reached the network.
        EXPECT_EQ(Server.Transport().m_Updates, 0);
    }
}
} // namespace

namespace
{
TEST(StartServer, PutsTheConsoleInTheLastSlot)
{
    CServerFixture Fixture;
    ASSERT_TRUE(Fixture.Parse("<bindip>127.0.0.1</bindip><port>0</port><httpport>0</httpport><game>gta:vc</game>"));
    ASSERT_TRUE(Fixture.Server().StartServer()) << Fixture.Console();
    // The console holds the kConsoleIndex slot and has game id 2, which matches the gta:vc in the
    // body, yet it is not counted as a connected client.
    const CNetMachine* pConsole = Fixture.Server().GetMachines().GetMachine(CNetMachines::kConsoleIndex);
    ASSERT_NE(pConsole, nullptr);
    EXPECT_EQ(pConsole->GetName(), "Console");
    EXPECT_TRUE(pConsole->IsAdministrator());
    EXPECT_TRUE(pConsole->IsConsole());
    EXPECT_EQ(pConsole->GetGame(), 2);
    EXPECT_EQ(Fixture.Server().GetConnectedClients(), 0u); // the console is no client
    EXPECT_NE(Fixture.Console().find("0/0 Resources loaded, 0 failed"), std::string::npos);
}

TEST(StartServer, RemoteConsoleThatCannotListenFails)
{
    // A port held by a listener of our own: a low port would not do when the tests run as root.
    const int Holder = socket(AF_INET, SOCK_STREAM, 0);
    // Address starts zeroed, so sin_port is 0 and bind takes any free loopback port.
    sockaddr_in Address = {};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t Length = sizeof(Address);
    ASSERT_EQ(bind(Holder, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)), 0);
    ASSERT_EQ(listen(Holder, 1), 0);
    // getsockname writes back the port the system chose; ntohs turns it from network to host byte
    // order.
    getsockname(Holder, reinterpret_cast<sockaddr*>(&Address), &Length);
    const std::string Port = std::to_string(ntohs(Address.sin_port));

    CServerFixture Fixture;
    // RCon is told to listen on the port Holder already listens on, so StartServer must fail; the
    // HTTP server is turned off.
    ASSERT_TRUE(Fixture.Parse("<bindip>127.0.0.1</bindip><port>0</port><httpserver>false</httpserver><rcon>true</rcon>"
                              "<rconport>" +
                              Port + "</rconport>"));
    EXPECT_FALSE(Fixture.Server().StartServer());
    EXPECT_NE(Fixture.Console().find("Failed to start the RCon server!"), std::string::npos);
    close(Holder);
}
} // namespace

namespace
{
// Records the console lines the main loop runs; "stop" stops it as "quit" will.
class CRecordingServer : public CGTAServer
{
public:
    CRecordingServer() : CGTAServer(Tarnwell3D::Context::Get(), new CENetSystem(nullptr)) { InstallScripting(*this); }
    std::vector<std::string> m_Lines;

protected:
    // Records each line the loop hands over instead of running it. Only stop with its line feed
    // calls RequestStop.
    void ConsoleCommandOnly(const char* pszLine) override
    {
        m_Lines.push_back(pszLine);
        if (m_Lines.back() == "stop\n")
            RequestStop();
    }
};

TEST(MainLoop, RunsQueuedConsoleLinesAndDropsEmptyAndLongOnes)
{
    CLogCapture Capture;
    CRecordingServer Server;
    // 254 letters plus the line feed make 255 bytes, and the line is kept. The 256-byte line
    // queued before it and the empty line are both dropped, as Expected shows.
    const std::string Longest = std::string(254, 'a') + "\n"; // 255 with its line feed
    Server.QueueConsoleLine("status\n");
    Server.QueueConsoleLine("");
    Server.QueueConsoleLine((std::string(255, 'b') + "\n").c_str());
    Server.QueueConsoleLine(Longest.c_str());
    Server.QueueConsoleLine("stop\n");
    Server.MainLoop(); // the pass after the one in which "stop" ran ends the loop
    const std::vector<std::string> Expected = {"status\n", Longest, "stop\n"};
    EXPECT_EQ(Server.m_Lines, Expected);
}
} // namespace
