// WebConnection's listener against peers that do not play along: raw connections that never send
// their request, or trickle it, hold every worker thread until the request deadline frees them; a
// WebSocket its owner closes goes away, with its place in the quota, even though the peer never
// answers the close frame.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Network/CivetWeb.h"
#include "Network/WebConnection.h"
#include "tests/Network/IdleWebSocket.h"

namespace
{
using namespace std::chrono_literals;

// Headroom over a deadline for the worker to notice it and the test to see the close.
constexpr int kMarginMs = 1500;
// One logged-in and one waiting connection: two worker threads, plus the spare ones.
const CConnectionQuota::tLimits kSmallQuota = {1, 1, 1};

class CListener : public WebConnection
{
public:
    ~CListener() override { StopServer(); }
    std::vector<ConnectionId> m_Opened;

protected:
    void OnPlayerConnect(ConnectionId Connection) override { m_Opened.push_back(Connection); }
};

class WebConnectionTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_Listener.StartServer("127.0.0.1", 0, kSmallQuota)); }

    // Polls the listener until a connection has opened; its id, or 0.
    WebConnection::ConnectionId WaitForOpen()
    {
        for (auto End = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < End;)
        {
            m_Listener.UpdateNetwork();
            if (!m_Listener.m_Opened.empty())
                return m_Listener.m_Opened.back();
            std::this_thread::sleep_for(10ms);
        }
        return 0;
    }

    CListener m_Listener;
};

struct tSlowPeerCase
{
    const char* name;
    std::string request; // sent one byte every 200 ms; it never ends before the deadline
};

const tSlowPeerCase kSlowPeerCases[] = {
    {"SendsNothing", ""},
    {"TricklesAnUpgrade", kWebSocketUpgrade},
    {"TricklesAPlainRequest", "GET /index.html HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: slow-and-steady\r\n\r\n"},
};

class SlowPeerTest : public WebConnectionTest, public testing::WithParamInterface<tSlowPeerCase>
{
};

// As many slow peers as there are worker threads: while they hold them nobody else is served, so
// the upgrade that follows succeeds only once the request deadline has dropped them.
TEST_P(SlowPeerTest, HoldsAWorkerOnlyUntilTheRequestDeadline)
{
    const tSlowPeerCase& c = GetParam();
    constexpr size_t kWorkers = 4;
    std::vector<int> Slow;
    for (size_t Index = 0; Index < kWorkers; ++Index)
        Slow.push_back(ConnectFromLoopback("127.0.0.3", m_Listener.GetPort()));
    std::atomic<bool> bServed{false};
    std::thread Trickle(
        [&]
        {
            for (size_t Byte = 0; Byte < c.request.size() && !bServed; ++Byte)
            {
                for (int Socket : Slow)
                    send(Socket, &c.request[Byte], 1, MSG_NOSIGNAL);
                std::this_thread::sleep_for(200ms);
            }
        });
    const int Operator = OpenIdleWebSocket("127.0.0.2", m_Listener.GetPort(), CCivetWeb::kRequestTimeoutMs + kMarginMs);
    bServed = true;
    EXPECT_GE(Operator, 0) << "the slow peers kept every worker past the request deadline";
    for (int Socket : Slow)
        EXPECT_TRUE(ClosedWithin(Socket, kMarginMs)) << c.name;
    Trickle.join();
    for (int Socket : Slow)
        close(Socket);
    close(Operator);
}

INSTANTIATE_TEST_SUITE_P(Peers, SlowPeerTest, testing::ValuesIn(kSlowPeerCases),
                         [](const auto& Info) { return std::string(Info.param.name); });

TEST_F(WebConnectionTest, AClosedWebSocketEndsThoughThePeerNeverAnswers)
{
    const int Idle = OpenIdleWebSocket("127.0.0.3", m_Listener.GetPort());
    ASSERT_GE(Idle, 0);
    EXPECT_LT(OpenIdleWebSocket("127.0.0.3", m_Listener.GetPort(), 1000), 0) << "one waiting connection at most";
    const WebConnection::ConnectionId Connection = WaitForOpen();
    ASSERT_NE(Connection, 0u);
    m_Listener.CloseConnection(Connection);
    EXPECT_TRUE(ClosedWithin(Idle, CCivetWeb::kWebSocketWakeMs + kMarginMs));
    close(Idle);
    // Its place in the quota is free once the connection has really closed.
    const int Next = OpenIdleWebSocket("127.0.0.3", m_Listener.GetPort());
    EXPECT_GE(Next, 0);
    close(Next);
}
} // namespace
