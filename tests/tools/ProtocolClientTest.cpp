// The protocol client driven as end-to-end tests drive it, against a scripted server made of
// plain ENet on a thread of its own.
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <enet/enet.h>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tools/ProtocolClient/ProtocolClient.h"
#include "tools/ProtocolClient/Query.h"

namespace
{
using namespace ProtoClient;

// Answers the admission sequence the way a server does and records what the client sent.
class CScriptedServer
{
public:
    CScriptedServer()
    {
        // Binds to port 0 on loopback so the system picks a free port, and reads the chosen one
        // back from the socket for GetPort. The service thread starts last, once the host and the
        // port are set.
        ENetAddress address;
        enet_address_set_host(&address, "127.0.0.1");
        address.port = 0;
        m_pHost = enet_host_create(&address, 4, 255, 0, 0);
        enet_host_compress_with_range_coder(m_pHost);
        ENetAddress bound;
        enet_socket_get_address(m_pHost->socket, &bound);
        m_Port = bound.port;
        m_Thread = std::thread([this] { Run(); });
    }
    ~CScriptedServer()
    {
        // The thread is stopped and joined before the host is destroyed, because Run keeps
        // servicing that host until it sees m_bStop.
        m_bStop = true;
        m_Thread.join();
        enet_host_destroy(m_pHost);
    }

    uint16_t GetPort() const { return m_Port; }
    std::vector<uint32_t> ReceivedIds()
    {
        // Returns copies under the lock, because the service thread appends while tests read.
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Received;
    }
    Bytes LastPayload()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_LastPayload;
    }

    // Read by the service thread when a connect message arrives, so tests set it before the client
    // connects. When set, the server answers with a disconnect carrying reason 9.
    bool m_bRefuse = false;

private:
    void Send(ENetPeer* peer, uint32_t id, const Bytes& payload)
    {
        const Bytes bytes = Frame(id, payload);
        // Sent reliably on channel 0; ENet owns the packet once it is queued.
        enet_peer_send(peer, 0, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
    }

    void OnMessage(ENetPeer* peer, uint32_t id)
    {
        switch (id)
        {
        case MSG_CONNECT:
            if (m_bRefuse)
            {
                enet_peer_disconnect_later(peer, 9);
                return;
            }
            // The empty file list goes out before the acceptance, so a client waiting only for the
            // acceptance leaves it queued.
            Send(peer, MSG_ANTICHEAT, {0, 0, 0, 0});
            Send(peer, MSG_CONNECT_ACCEPTED, {0, 0, 0, 0, 0xF0, 0x55, 0x00, 0x64, 0x00, 0x00, 0x01});
            break;
        case MSG_JOINED_GAME:
            // PLAYER comes before JOIN_COMPLETE, which is why the join test finds it already
            // queued with a zero wait.
            Send(peer, MSG_PLAYER, {0xFF, 0xFF, 0xFF, 0xFF});
            Send(peer, MSG_JOIN_COMPLETE, {});
            break;
        case MSG_CHAT:
            // Answers any chat with a fixed "hi" in colour 1, whatever the client sent.
            Send(peer, MSG_CHAT, {0x02, 0, 0, 0, 0x01, 0, 0, 0, 'h', 'i'});
            break;
        case MSG_DISCONNECT:
            // disconnect_later sends what is already queued first, then disconnects with reason 6.
            enet_peer_disconnect_later(peer, 6);
            break;
        default:
            break;
        }
    }

    void Run()
    {
        while (!m_bStop)
        {
            ENetEvent event;
            // Waits up to 2 ms and drains every ready event before checking m_bStop again.
            while (enet_host_service(m_pHost, &event, 2) > 0)
            {
                if (event.type != ENET_EVENT_TYPE_RECEIVE)
                    continue;
                uint32_t id;
                Bytes payload;
                // Packets that fail Unframe are neither recorded nor answered, but they are still
                // destroyed below.
                if (Unframe(Bytes(event.packet->data, event.packet->data + event.packet->dataLength), id, payload))
                {
                    {
                        std::lock_guard<std::mutex> lock(m_Lock);
                        m_Received.push_back(id);
                        m_LastPayload = payload;
                    }
                    // OnMessage runs outside the lock; it uses only the host, which only this
                    // thread services.
                    OnMessage(event.peer, id);
                }
                enet_packet_destroy(event.packet);
            }
        }
    }

    ENetHost* m_pHost;
    uint16_t m_Port;
    std::atomic<bool> m_bStop{false};
    std::thread m_Thread;
    std::mutex m_Lock;
    std::vector<uint32_t> m_Received;
    Bytes m_LastPayload;
};

tConnectOptions Options(uint16_t port)
{
    // Only the port comes from the server; all other fields keep their defaults from
    // tConnectOptions.
    tConnectOptions options;
    options.port = port;
    options.nickname = "Tester";
    options.game = 3;
    return options;
}

TEST(ProtocolClientTest, ConnectsAdmitsJoinsChatsAndLeaves)
{
    CScriptedServer server;
    CProtocolClient client;
    ASSERT_TRUE(client.Connect(Options(server.GetPort())));
    ASSERT_TRUE(client.Admit());
    ASSERT_TRUE(client.Join());
    tMessage player;
    ASSERT_TRUE(client.WaitFor(MSG_PLAYER, &player, 0)); // arrived before the completion
    EXPECT_EQ(player.payload, (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));

    ASSERT_TRUE(client.SendChat("hello"));
    tMessage chat;
    ASSERT_TRUE(client.WaitFor(MSG_CHAT, &chat));
    tChat decoded;
    ASSERT_TRUE(DecodeChat(chat.payload, decoded));
    EXPECT_EQ(decoded.text, "hi");
    EXPECT_EQ(decoded.colour, 1u);

    client.Disconnect(6);
    EXPECT_FALSE(client.IsConnected());
    // The client's messages in order, with its own ANTICHEAT between the connect and the join.
    EXPECT_EQ(server.ReceivedIds(),
              (std::vector<uint32_t>{MSG_CONNECT, MSG_ANTICHEAT, MSG_JOINED_GAME, MSG_CHAT, MSG_DISCONNECT}));
}

TEST(ProtocolClientTest, RefusalEndsTheWaitWithTheReason)
{
    CScriptedServer server;
    server.m_bRefuse = true;
    CProtocolClient client;
    ASSERT_TRUE(client.Connect(Options(server.GetPort())));
    // Admit fails on the disconnect, and the server's reason 9 is kept for GetDisconnectReason.
    EXPECT_FALSE(client.Admit());
    EXPECT_TRUE(client.WasDisconnected());
    EXPECT_EQ(client.GetDisconnectReason(), 9u);
}

TEST(ProtocolClientTest, ConnectFailsWithoutAServer)
{
    CScriptedServer server; // take a port, then talk to a neighbour nobody listens on
    CProtocolClient client;
    // Relies on the neighbouring port having no listener; the 300 ms argument bounds how long
    // Connect tries.
    tConnectOptions options = Options(static_cast<uint16_t>(server.GetPort() + 1));
    EXPECT_FALSE(client.Connect(options, 300));
    // A client that never connected cannot send.
    EXPECT_FALSE(client.SendChat("nobody"));
}

TEST(ProtocolClientTest, WaitForTimesOutAndKeepsOtherMessagesQueued)
{
    CScriptedServer server;
    CProtocolClient client;
    ASSERT_TRUE(client.Connect(Options(server.GetPort())));
    // Waits only for the acceptance; the ANTICHEAT the server sent before it stays queued.
    ASSERT_TRUE(client.WaitFor(MSG_CONNECT_ACCEPTED, nullptr));
    // No join was asked for, so no JOIN_COMPLETE comes and this wait ends after 50 ms.
    EXPECT_FALSE(client.WaitFor(MSG_JOIN_COMPLETE, nullptr, 50));
    ASSERT_EQ(client.GetQueue().size(), 1u);
    EXPECT_EQ(client.GetQueue().front().id, static_cast<uint32_t>(MSG_ANTICHEAT));
}
} // namespace

namespace
{
// Answers each datagram with its bytes reversed, from a socket on loopback.
class CEchoSocket
{
public:
    CEchoSocket() : m_Socket(socket(AF_INET, SOCK_DGRAM, 0))
    {
        // A UDP socket on loopback port 0; the port the system chose is read back, and the thread
        // answers a single datagram and then exits.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_Socket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        getsockname(m_Socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_Port = ntohs(address.sin_port);
        m_Thread = std::thread(
            [this]
            {
                uint8_t buffer[512];
                sockaddr_in from{};
                socklen_t fromLength = sizeof(from);
                const ssize_t length =
                    recvfrom(m_Socket, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
                // A failed or empty read, such as after the destructor's shutdown, ends the thread
                // without an answer.
                if (length <= 0)
                    return;
                ProtoClient::Bytes reply(buffer, buffer + length);
                std::reverse(reply.begin(), reply.end());
                sendto(m_Socket, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), fromLength);
            });
    }
    ~CEchoSocket()
    {
        // shutdown comes before join so that a thread still blocked in recvfrom returns; the
        // descriptor is closed only after the thread is done with it.
        shutdown(m_Socket, SHUT_RDWR);
        m_Thread.join();
        close(m_Socket);
    }
    uint16_t m_Port = 0;

private:
    int m_Socket;
    std::thread m_Thread;
};

TEST(QueryTest, SendsOneDatagramAndReturnsTheAnswer)
{
    CEchoSocket echo;
    ProtoClient::Bytes answer;
    ASSERT_TRUE(ProtoClient::Query("127.0.0.1", echo.m_Port, {0xFF, 0xFF, 'S', 'G', 'P'}, answer));
    // The reversed bytes show the answer came from the echo, not from the request buffer.
    EXPECT_EQ(answer, (ProtoClient::Bytes{'P', 'G', 'S', 0xFF, 0xFF}));
}

TEST(QueryTest, NoAnswerIsAFailure)
{
    CEchoSocket echo; // answers the first datagram only
    ProtoClient::Bytes answer;
    ASSERT_TRUE(ProtoClient::Query("127.0.0.1", echo.m_Port, {1}, answer));
    // The first query used the echo's only answer, so this one gets no reply, fails after 50 ms
    // and leaves answer empty.
    EXPECT_FALSE(ProtoClient::Query("127.0.0.1", echo.m_Port, {2}, answer, 50));
    EXPECT_TRUE(answer.empty());
}

TEST(ProtocolClientDisconnectTest, WaitForDisconnectSeesTheServerEndIt)
{
    CScriptedServer server;
    server.m_bRefuse = true;
    ProtoClient::CProtocolClient client;
    ASSERT_TRUE(client.Connect(Options(server.GetPort())));
    // With m_bRefuse set, the server disconnects as soon as the client's connect message arrives,
    // and the wait returns with reason 9.
    EXPECT_TRUE(client.WaitForDisconnect());
    EXPECT_EQ(client.GetDisconnectReason(), 9u);
}
} // namespace
