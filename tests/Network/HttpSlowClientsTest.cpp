// CHttpServer under slow clients: a thousand connections from one address that trickle their
// headers and never finish them, while another address downloads. The downloads must all arrive
// whole, and the trickling address must be held to its connection cap and header deadline.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "Network/HttpServer.h"
#include "tests/Network/LoopbackConnect.h"

namespace
{
constexpr size_t kSlowConnections = 1000;
constexpr size_t kFileBytes = 8 * 1024 * 1024;

// Reads the whole answer; gives up after WaitSeconds without a byte. Returns the bytes read.
std::string ReadAll(int Socket, int WaitSeconds)
{
    std::string Answer;
    char Buffer[65536];
    for (;;)
    {
        pollfd Wait = {Socket, POLLIN, 0};
        if (poll(&Wait, 1, WaitSeconds * 1000) <= 0)
            break;
        const ssize_t Got = recv(Socket, Buffer, sizeof(Buffer), 0);
        if (Got <= 0)
            break;
        Answer.append(Buffer, static_cast<size_t>(Got));
    }
    return Answer;
}

class HttpSlowClientsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A thousand sockets on this side too.
        rlimit Limit;
        getrlimit(RLIMIT_NOFILE, &Limit);
        Limit.rlim_cur = Limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &Limit);

        char szFolder[] = "/tmp/brindle-http-XXXXXX";
        ASSERT_NE(mkdtemp(szFolder), nullptr);
        m_Folder = szFolder;
        std::ofstream(m_Folder + "/big.bin") << std::string(kFileBytes, 'x');
        m_pServer = std::make_unique<CHttpServer>(m_Folder);
        ASSERT_TRUE(m_pServer->StartServer("127.0.0.1", 0));
    }
    void TearDown() override
    {
        for (int Socket : m_Slow)
            close(Socket);
        m_pServer.reset();
        unlink((m_Folder + "/big.bin").c_str());
        rmdir(m_Folder.c_str());
    }

    // Opens the slow connections from 127.0.0.3, each with a started request.
    void OpenSlowConnections()
    {
        for (size_t Index = 0; Index < kSlowConnections; ++Index)
        {
            const int Socket = ConnectFromLoopback("127.0.0.3", m_pServer->GetPort());
            if (Socket < 0)
                continue;
            const char Start[] = "GET /big.bin HTTP/1.1\r\nX-Slow: 1\r\n";
            send(Socket, Start, sizeof(Start) - 1, MSG_NOSIGNAL);
            m_Slow.push_back(Socket);
        }
    }

    // One more header line on every slow connection still open.
    void Trickle()
    {
        for (int Socket : m_Slow)
            send(Socket, "X-More: 1\r\n", 11, MSG_NOSIGNAL | MSG_DONTWAIT);
    }

    std::string m_Folder;
    std::unique_ptr<CHttpServer> m_pServer;
    std::vector<int> m_Slow;
};

TEST_F(HttpSlowClientsTest, DownloadsFromAnotherAddressArriveWhole)
{
    OpenSlowConnections();
    for (int Download = 0; Download < 5; ++Download)
    {
        Trickle();
        const int Socket = ConnectFromLoopback("127.0.0.2", m_pServer->GetPort());
        ASSERT_GE(Socket, 0);
        const char Request[] = "GET /big.bin HTTP/1.1\r\nHost: x\r\n\r\n";
        send(Socket, Request, sizeof(Request) - 1, MSG_NOSIGNAL);
        const std::string Answer = ReadAll(Socket, 5);
        close(Socket);
        ASSERT_EQ(Answer.compare(0, 15, "HTTP/1.1 200 OK"), 0) << "download " << Download;
        EXPECT_EQ(Answer.size() - Answer.find("\r\n\r\n") - 4, kFileBytes) << "download " << Download;
    }
}

TEST_F(HttpSlowClientsTest, TheSlowAddressIsHeldToItsCapAndDeadline)
{
    OpenSlowConnections();
    // The server closes what is over the cap at once and the rest at the header deadline; a closed
    // connection reads as end of stream.
    size_t Open = 0;
    for (int Socket : m_Slow)
    {
        char Byte;
        pollfd Wait = {Socket, POLLIN, 0};
        const bool bClosed = poll(&Wait, 1, 8000) == 1 && recv(Socket, &Byte, 1, 0) <= 0;
        Open += bClosed ? 0 : 1;
    }
    EXPECT_EQ(Open, 0u);
}
} // namespace
