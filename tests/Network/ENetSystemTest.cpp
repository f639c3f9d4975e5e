// The ENet transport against real ENet clients and raw UDP sockets on loopback.
#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <enet/enet.h>
#include <functional>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "Network/ENetSystem.h"
#include "Network/IPAddress.h"
#include "Network/NetEvents.h"
#include "Network/Packet.h"
#include "tests/Network/RecordingEvents.h"
#include "tests/Network/TestClient.h"

namespace
{
// Peer limit given to InitAsServer by most servers here; NoMoreConnectionsThanThePeerLimit passes
// 2 instead.
constexpr size_t kTestPeers = 64;
using Bytes = std::vector<unsigned char>;

// Raw UDP from an unconnected socket, as server browsers send it.
class CRawSocket
{
public:
    // The socket is never bound, so the system gives it a port on the first sendto, and the
    // server's replies come back to that port.
    CRawSocket() : m_Socket(socket(AF_INET, SOCK_DGRAM, 0))
    {
        // A 20 ms receive timeout (0 s, 20000 µs) makes Receive return instead of blocking, so a
        // PumpUntil loop that polls it keeps updating the server between tries.
        timeval timeout{0, 20000};
        setsockopt(m_Socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    }
    ~CRawSocket() { close(m_Socket); }
    // Always aims at the loopback address; the result of sendto is not checked.
    void SendTo(uint16_t port, const Bytes& bytes)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sendto(m_Socket, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    }
    // An empty result means nothing arrived before the timeout or recv failed; callers treat it as
    // "not yet". A datagram longer than 2048 bytes comes back cut short.
    Bytes Receive()
    {
        unsigned char buffer[2048];
        ssize_t length = recv(m_Socket, buffer, sizeof(buffer), 0);
        return length > 0 ? Bytes(buffer, buffer + length) : Bytes();
    }

private:
    int m_Socket;
};

// Gives the exact bytes a Packet with this id and payload carries, so tests compare whole
// messages, header included. The header adds 8 bytes: a 5000-byte payload arrives as 5008.
Bytes Framed(uint32_t id, const std::string& payload)
{
    Packet packet(id);
    packet.Write(payload.data(), payload.size());
    return Bytes(packet.GetData(), packet.GetData() + packet.GetLength());
}

// The bool parameter is the Multithreaded flag given to InitAsServer, so every TEST_P here runs
// once with the server's network thread and once without.
class ENetSystemTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        // The fixture owns the server through a raw pointer and deletes it in TearDown.
        m_pServer = new CENetSystem(&m_Events);
        // Port 0 lets the system pick a free port; GetPort reads back the one actually bound, and
        // 0 there means no usable port.
        ASSERT_TRUE(m_pServer->InitAsServer(0, "127.0.0.1", Multithreaded(), kTestPeers));
        m_Port = m_pServer->GetPort();
        ASSERT_NE(m_Port, 0);
    }
    void TearDown() override
    {
        // Clients are destroyed before the server.
        m_Clients.clear();
        delete m_pServer;
    }
    bool Multithreaded() const { return GetParam(); }

    // 255 channels by default; a smaller count lets a test make a channel number out of range.
    CTestClient& AddClient(size_t channels = 255)
    {
        m_Clients.emplace_back(new CTestClient(m_Port, channels));
        return *m_Clients.back();
    }
    // Services both ends until the condition holds; false when it does not within two seconds.
    bool PumpUntil(const std::function<bool()>& condition)
    {
        // The loop spins with no sleep; each pass updates the server once and services every
        // client once.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < deadline)
        {
            m_pServer->Update();
            for (auto& client : m_Clients)
                client->Service();
            if (condition())
                return true;
        }
        return false;
    }
    // Counting connect events before waiting keeps a second client from being satisfied by the
    // first client's event. Returns the newest recorded peer, or nullptr when none was ever
    // recorded.
    void* ConnectClient(CTestClient& client)
    {
        const size_t before = m_Events.m_Connects.size();
        EXPECT_TRUE(PumpUntil([&] { return client.m_bConnected && m_Events.m_Connects.size() > before; }));
        return m_Events.m_Connects.empty() ? nullptr : m_Events.m_Connects.back();
    }

    CRecorder m_Events;
    CENetSystem* m_pServer = nullptr;
    uint16_t m_Port = 0;
    std::vector<std::unique_ptr<CTestClient>> m_Clients;
};

// One client and the server exchange a reliable message each way, and the peer's address is read
// back.
TEST_P(ENetSystemTest, MessagesTravelBothWaysUnchanged)
{
    CTestClient& client = AddClient();
    void* peer = ConnectClient(client);
    ASSERT_NE(peer, nullptr);

    client.Send(Framed(6, "hello"));
    // The server must report the client's bytes unchanged and against the same handle it reported
    // on connect.
    ASSERT_TRUE(PumpUntil([&] { return !m_Events.m_Packets.empty(); }));
    EXPECT_EQ(m_Events.m_Packets[0].first, peer);
    EXPECT_EQ(m_Events.m_Packets[0].second, Framed(6, "hello"));

    Packet reply(29);
    reply.Write("name", 4);
    EXPECT_TRUE(m_pServer->SendPacket(peer, &reply, PACKETPRIORITY_LOW, PACKETFLAG_RELIABLE, 0));
    ASSERT_TRUE(PumpUntil([&] { return !client.m_Received.empty(); }));
    EXPECT_EQ(client.m_Received[0], Framed(29, "name"));

    CIPAddress address;
    ASSERT_TRUE(m_pServer->GetIPAddress(peer, address));
    char text[64];
    // With false the text is expected to be the bare address, with no port.
    ASSERT_TRUE(address.ToString(text, sizeof(text), false));
    EXPECT_STREQ(text, "127.0.0.1");
}

TEST_P(ENetSystemTest, DisconnectLetsQueuedMessagesOutFirst)
{
    CTestClient& client = AddClient();
    void* peer = ConnectClient(client);
    ASSERT_NE(peer, nullptr);

    Packet last(6);
    last.Write("bye", 3);
    ASSERT_TRUE(m_pServer->SendPacket(peer, &last, PACKETPRIORITY_LOW, PACKETFLAG_RELIABLE, 0));
    // Called right after the reliable send; the client must still receive "bye" before the
    // disconnect, and the reason 13 arrives as its disconnect data.
    m_pServer->Disconnect(peer, 13);
    ASSERT_TRUE(PumpUntil([&] { return client.m_bDisconnected && !m_Events.m_Disconnects.empty(); }));
    // Exactly one message: the queued packet is delivered once, not dropped or doubled.
    ASSERT_EQ(client.m_Received.size(), 1u);
    EXPECT_EQ(client.m_Received[0], Framed(6, "bye"));
    EXPECT_EQ(client.m_DisconnectData, 13u);
    EXPECT_EQ(m_Events.m_Disconnects[0].first, peer);
}

TEST_P(ENetSystemTest, BroadcastReachesAdmittedPeersOnly)
{
    CTestClient& admitted = AddClient();
    void* admittedPeer = ConnectClient(admitted);
    CTestClient& waiting = AddClient();
    void* waitingPeer = ConnectClient(waiting);
    ASSERT_NE(admittedPeer, nullptr);
    ASSERT_NE(waitingPeer, nullptr);
    // Only the address of record is used, as a non-null marker that admits this peer.
    int record;
    m_pServer->SetPeerData(admittedPeer, &record);

    Packet news(21);
    // Returns true even though one connected peer is left out.
    EXPECT_TRUE(m_pServer->SendEveryonePacket(&news, PACKETPRIORITY_LOW, PACKETFLAG_RELIABLE, 0));
    Packet marker(14);
    // Both sends are reliable on channel 0, so had the broadcast reached the waiting client it
    // would arrive ahead of this marker; one received message equal to the marker shows it did
    // not.
    EXPECT_TRUE(m_pServer->SendPacket(waitingPeer, &marker, PACKETPRIORITY_LOW, PACKETFLAG_RELIABLE, 0));
    ASSERT_TRUE(PumpUntil([&] { return !admitted.m_Received.empty() && !waiting.m_Received.empty(); }));
    EXPECT_EQ(admitted.m_Received[0], Framed(21, ""));
    ASSERT_EQ(waiting.m_Received.size(), 1u);
    EXPECT_EQ(waiting.m_Received[0], Framed(14, ""));
}

TEST_P(ENetSystemTest, UnsendablePacketsAreReportedNotSent)
{
    // With 2 channels only 0 and 1 are valid, so sending on channel 2 must fail.
    CTestClient& client = AddClient(2);
    void* peer = ConnectClient(client);
    ASSERT_NE(peer, nullptr);
    Packet packet(6);
    EXPECT_FALSE(m_pServer->SendPacket(peer, &packet, PACKETPRIORITY_LOW, PACKETFLAG_RELIABLE, 2));
    EXPECT_FALSE(m_pServer->SendPacket(nullptr, &packet, PACKETPRIORITY_LOW, PACKETFLAG_RELIABLE, 0));
    int notAPeer;
    // The address of a local int is not one of the server's peers and must be refused.
    EXPECT_FALSE(m_pServer->SendPacket(&notAPeer, &packet, PACKETPRIORITY_LOW, PACKETFLAG_RELIABLE, 0));

    client.Leave();
    ASSERT_TRUE(PumpUntil([&] { return !m_Events.m_Disconnects.empty(); }));
    // The handle stays at hand after the disconnect event, but sending to it must fail.
    EXPECT_FALSE(m_pServer->SendPacket(peer, &packet, PACKETPRIORITY_LOW, PACKETFLAG_RELIABLE, 0));
}

TEST_P(ENetSystemTest, PeerDataOutlivesTheDisconnectUntilCleared)
{
    CTestClient& client = AddClient();
    void* peer = ConnectClient(client);
    int record;
    m_pServer->SetPeerData(peer, &record);
    client.Leave();
    ASSERT_TRUE(PumpUntil([&] { return !m_Events.m_Disconnects.empty(); }));
    // The server does not clear peer data when a peer leaves.
    EXPECT_EQ(m_pServer->GetPeerData(peer), &record); // the receiver decides when a record ends
}

TEST_P(ENetSystemTest, QueryDatagramsAreTakenOutOfTheGameTraffic)
{
    CRawSocket raw;
    m_Events.m_bAnswer = true;
    // The recorder is set to take this datagram and answer it through the server's socket; the
    // test expects the answer "pong" at the raw socket.
    raw.SendTo(m_Port, {0xFF, 0xFF, 'S', 'G', 'P', 0});
    ASSERT_TRUE(PumpUntil([&] { return !m_Events.m_Datagrams.empty(); }));
    EXPECT_EQ(m_Events.m_Datagrams[0], (Bytes{0xFF, 0xFF, 'S', 'G', 'P', 0}));
    Bytes answer;
    // Each Receive waits up to 20 ms; the assignment inside the condition keeps what arrived.
    ASSERT_TRUE(PumpUntil([&] { return !(answer = raw.Receive()).empty(); }));
    EXPECT_EQ(answer, (Bytes{'p', 'o', 'n', 'g'}));
}

TEST_P(ENetSystemTest, OtherDatagramsGoToENet)
{
    CRawSocket raw;
    // Neither of these first two datagrams is expected to reach the event receiver: the final
    // count is 1, from the third alone.
    raw.SendTo(m_Port, {0xFF});
    raw.SendTo(m_Port, {0xFF, 0x00, 0x01});
    // Set before the third send, so the receiver sees that datagram and declines it, leaving ENet
    // to parse it.
    m_Events.m_bConsume = false; // not consumed: ENet parses it and must survive the garbage
    raw.SendTo(m_Port, {0xFF, 0xFF, 0x12, 0x34, 0x56});

    CTestClient& client = AddClient(); // a real client still gets through afterwards
    ASSERT_NE(ConnectClient(client), nullptr);
    // Only the datagram beginning 0xFF 0xFF was offered to the receiver.
    EXPECT_EQ(m_Events.m_Datagrams.size(), 1u);
}

// ENet reads 256 datagrams per service call; a pass that stopped there would let a junk flood
// crowd out real clients. Each datagram read here is replaced by a new one, so the socket is never
// empty while the pass runs.
TEST_P(ENetSystemTest, OnePassReadsTheSocketBeyondENetsBatch)
{
    // kWaiting datagrams queue before the pass; kTotal caps the refills so the pass can end.
    constexpr size_t kWaiting = 100, kTotal = 2000;
    CRawSocket raw;
    const Bytes Query = {0xFF, 0xFF, 'S', 'G', 'P', 0};
    size_t Sent = 0;
    auto SendOne = [&]
    {
        if (Sent < kTotal)
        {
            raw.SendTo(m_Port, Query);
            ++Sent;
        }
    };
    for (size_t i = 0; i < kWaiting; ++i)
        SendOne();
    // Each datagram the receiver sees sends another, so the socket refills as it is read.
    m_Events.m_OnDatagram = SendOne;

    // A single Update with no client connected.
    m_pServer->Update();
    // More than 256 datagrams handled in that one Update shows the pass kept reading past a single
    // ENet batch.
    EXPECT_GT(m_Events.m_Datagrams.size(), 256u);
}

TEST_P(ENetSystemTest, AMessageLargerThanTheLimitIsNotSent)
{
    CTestClient& client = AddClient();
    void* peer = ConnectClient(client);
    ASSERT_NE(peer, nullptr);
    Packet huge(6);
    // A payload of kMaxMessageSize plus the header exceeds the limit; the return value is not
    // checked here.
    huge.Write(std::string(CNetSystem::kMaxMessageSize, 'x').data(), CNetSystem::kMaxMessageSize);
    m_pServer->SendPacket(peer, &huge, PACKETPRIORITY_LOW, PACKETFLAG_RELIABLE, 0);
    Packet small(6);
    small.Write("ok", 2);
    EXPECT_TRUE(m_pServer->SendPacket(peer, &small, PACKETPRIORITY_LOW, PACKETFLAG_RELIABLE, 0));
    ASSERT_TRUE(PumpUntil([&] { return !client.m_Received.empty(); }));
    // The small message arrives first, so the oversized one was never put on the wire ahead of it.
    EXPECT_EQ(client.m_Received[0], Framed(6, "ok"));
}

TEST(ENetSystemLimitTest, NoMoreConnectionsThanThePeerLimit)
{
    CRecorder events;
    CENetSystem server(&events);
    ASSERT_TRUE(server.InitAsServer(0, "127.0.0.1", false, 2));
    std::vector<std::unique_ptr<CTestClient>> clients;
    // Three clients against a limit of 2, each asking for one channel.
    for (int i = 0; i < 3; ++i)
        clients.emplace_back(new CTestClient(server.GetPort(), 1));
    // Pumps for the full second with no early exit, so a third connect arriving late would still
    // be counted.
    for (auto End = std::chrono::steady_clock::now() + std::chrono::seconds(1); std::chrono::steady_clock::now() < End;)
    {
        server.Update();
        for (auto& client : clients)
            client->Service();
    }
    EXPECT_EQ(events.m_Connects.size(), 2u);
}

// State sent unreliably above the datagram size stays unreliable on the way: it is never queued
// behind the reliable window as reliable fragments.
TEST_P(ENetSystemTest, UnreliableMessageLargerThanADatagramStaysUnreliable)
{
    CTestClient& client = AddClient();
    void* peer = ConnectClient(client);
    Packet packet(4);
    // 5000 bytes is more than one datagram can carry, sent with no flags on channel 1.
    packet.Write(std::string(5000, 's').data(), 5000);
    ASSERT_TRUE(m_pServer->SendPacket(peer, &packet, PACKETPRIORITY_LOW, PACKETFLAG_NONE, 1));
    ASSERT_TRUE(PumpUntil([&] { return !client.m_Received.empty(); }));
    // 5008 is the 5000-byte payload plus the 8-byte header: the message is delivered whole.
    EXPECT_EQ(client.m_Received[0].size(), 5008u);
    // The client must see the reliable bit clear, so the fragments did not travel as reliable
    // ones.
    EXPECT_EQ(client.m_ReceivedFlags[0] & ENET_PACKET_FLAG_RELIABLE, 0u);
}

// A peer counts as behind while unreliable state for it waits to leave; once everything has gone
// out it must not stay behind, or the sync pass would skip it for good.
TEST_P(ENetSystemTest, APeerIsNoLongerBehindOnceItsStateHasLeft)
{
    CTestClient& client = AddClient();
    void* peer = ConnectClient(client);
    constexpr size_t kMessages = 20;
    for (size_t i = 0; i < kMessages; ++i)
    {
        Packet packet(4);
        // Twenty unreliable 900-byte messages queued at once, on channel 1.
        packet.Write(std::string(900, 's').data(), 900);
        ASSERT_TRUE(m_pServer->SendPacket(peer, &packet, PACKETPRIORITY_LOW, PACKETFLAG_NONE, 1));
    }
    // Both conditions in one check: every message arrived and IsPeerBehind has returned to false.
    EXPECT_TRUE(PumpUntil([&] { return client.m_Received.size() == kMessages && !m_pServer->IsPeerBehind(peer); }));
}

TEST(ENetSystemSocketTest, ReceiveBufferHoldsTheBurstsOfAFullServer)
{
    CRecorder events;
    CENetSystem server(&events);
    ASSERT_TRUE(server.InitAsServer(0, "127.0.0.1", false, kTestPeers));
    // At least 4 * 1024 * 1024 = 4194304 bytes.
    EXPECT_GE(server.GetReceiveBufferSize(), 4 * 1024 * 1024);
}

TEST_P(ENetSystemTest, PingIsUnknownForNoPeer)
{
    // 0xFFFFFFFF is the value expected when no peer is given.
    EXPECT_EQ(m_pServer->GetLastPing(nullptr), 0xFFFFFFFFu);
}

// Bool yields false then true; the name generator turns them into the SingleThreaded and
// Multithreaded suffixes.
INSTANTIATE_TEST_SUITE_P(Modes, ENetSystemTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info)
                         { return info.param ? std::string("Multithreaded") : std::string("SingleThreaded"); });

// The ENet flags each combination of our flags yields on the receiving side.
struct FlagCase
{
    const char* name;
    // The flags handed to SendPacket; expected holds the ENet bits the client should see.
    ePacketFlags flags;
    enet_uint32 expected;
};

// GoogleTest prints the case by its name, not its bytes.
void PrintTo(const FlagCase& c, std::ostream* os)
{
    *os << c.name;
}

// When both reliable and unsequenced are asked for, the expected receipt carries only the reliable
// bit.
const FlagCase kFlagCases[] = {
    {"None", PACKETFLAG_NONE, 0},
    {"Reliable", PACKETFLAG_RELIABLE, ENET_PACKET_FLAG_RELIABLE},
    {"Unsequenced", PACKETFLAG_UNSEQUENCED, ENET_PACKET_FLAG_UNSEQUENCED},
    {"ReliableUnsequenced", PACKETFLAG_RELIABLE | PACKETFLAG_UNSEQUENCED, ENET_PACKET_FLAG_RELIABLE},
};

class ENetFlagTest : public ::testing::TestWithParam<FlagCase>
{
};

// A server and client built here rather than in the fixture, without a network thread; one empty
// message is sent on channel 1 at high priority once the connect event arrives.
TEST_P(ENetFlagTest, ReceivedPacketCarriesTheMatchingENetFlags)
{
    const FlagCase& c = GetParam();
    CRecorder events;
    CENetSystem server(&events);
    ASSERT_TRUE(server.InitAsServer(0, "127.0.0.1", false, kTestPeers));
    CTestClient client(server.GetPort(), 255);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    bool sent = false;
    while (std::chrono::steady_clock::now() < deadline && client.m_Received.empty())
    {
        server.Update();
        client.Service();
        // Retried on later passes until SendPacket reports success, then never sent again.
        if (!sent && !events.m_Connects.empty())
        {
            Packet packet(4);
            sent = server.SendPacket(events.m_Connects[0], &packet, PACKETPRIORITY_HIGH, c.flags, 1);
        }
    }
    ASSERT_EQ(client.m_ReceivedFlags.size(), 1u);
    // Only the reliable and unsequenced bits are compared; any other ENet bits are masked off.
    EXPECT_EQ(client.m_ReceivedFlags[0] & (ENET_PACKET_FLAG_RELIABLE | ENET_PACKET_FLAG_UNSEQUENCED), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Flags, ENetFlagTest, ::testing::ValuesIn(kFlagCases),
                         [](const ::testing::TestParamInfo<FlagCase>& info) { return std::string(info.param.name); });

// No thread after init with no peers, one after a connect, none after the disconnect; the second
// round shows the thread starts again after stopping.
TEST(ENetSystemThreadTest, ThreadRunsOnlyWhilePeersAreConnected)
{
    CRecorder events;
    CENetSystem server(&events);
    ASSERT_TRUE(server.InitAsServer(0, "127.0.0.1", true, kTestPeers));
    EXPECT_FALSE(server.IsThreadRunning());
    for (int round = 0; round < 2; ++round)
    {
        CTestClient client(server.GetPort(), 255);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        // The connect count must pass the round number: round 0 waits for the first connect, round
        // 1 for the second. Both waits in a round share one deadline.
        while (std::chrono::steady_clock::now() < deadline && events.m_Connects.size() <= size_t(round))
        {
            server.Update();
            client.Service();
        }
        EXPECT_TRUE(server.IsThreadRunning()) << "round " << round;
        client.Leave();
        while (std::chrono::steady_clock::now() < deadline && events.m_Disconnects.size() <= size_t(round))
        {
            server.Update();
            client.Service();
        }
        EXPECT_FALSE(server.IsThreadRunning()) << "round " << round;
    }
}

// Services only the clients, leaving the server's main thread idle while its network thread works.
bool PumpClientsUntil(std::initializer_list<CTestClient*> clients, const std::function<bool()>& condition)
{
    // The server is never updated here, so anything it does must come from its network thread.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < deadline)
    {
        for (CTestClient* client : clients)
            client->Service();
        if (condition())
            return true;
    }
    return false;
}

// Messages queued on the main thread for a connection that has already ended must not be delivered
// to a new connection that took over the same peer.
TEST(ENetSystemThreadTest, QueuedMessagesNeverReachALaterConnectionOnTheSamePeer)
{
    CRecorder events;
    CENetSystem server(&events);
    ASSERT_TRUE(server.InitAsServer(0, "127.0.0.1", true, kTestPeers));
    CTestClient first(server.GetPort(), 255);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < deadline && events.m_Connects.empty())
    {
        server.Update();
        first.Service();
    }
    ASSERT_EQ(events.m_Connects.size(), 1u);
    void* peer = events.m_Connects[0];

    // The first client leaves and a second takes over the peer; the main thread has not heard yet.
    first.Leave();
    // Only clients are serviced, so the server's main thread gets no disconnect event yet.
    ASSERT_TRUE(PumpClientsUntil({&first}, [&] { return first.m_bDisconnected; }));
    CTestClient second(server.GetPort(), 255);
    ASSERT_TRUE(PumpClientsUntil({&second}, [&] { return second.m_bConnected; }));
    second.Send(Framed(6, "here")); // once the server acknowledges it, it holds the new connection
    // An empty list of sent reliable commands means the server acknowledged "here", so by then the
    // server holds the second connection.
    ASSERT_TRUE(PumpClientsUntil({&second}, [&] { return enet_list_empty(&second.m_pPeer->sentReliableCommands); }));

    Packet stale(6);
    stale.Write("old", 3);
    // Accepted although the main thread still aims it at the first connection.
    EXPECT_TRUE(server.SendPacket(peer, &stale, PACKETPRIORITY_LOW, PACKETFLAG_RELIABLE, 0)); // queued
    // Meant for the first connection; the second client must not be dropped by it.
    server.Disconnect(peer, 13);
    // Shares the deadline set at the first connect.
    while (std::chrono::steady_clock::now() < deadline && events.m_Connects.size() < 2)
    {
        server.Update();
        second.Service();
    }
    ASSERT_EQ(events.m_Connects.size(), 2u);
    // The check depends on ENet reusing the same peer slot for the second client.
    ASSERT_EQ(events.m_Connects[1], peer) << "the second connection was expected on the same peer";

    Packet fresh(6);
    fresh.Write("new", 3);
    ASSERT_TRUE(server.SendPacket(peer, &fresh, PACKETPRIORITY_LOW, PACKETFLAG_RELIABLE, 0));
    ASSERT_TRUE(PumpClientsUntil({&second}, [&] { return !second.m_Received.empty(); }));
    EXPECT_EQ(second.m_Received[0], Framed(6, "new"));
    EXPECT_FALSE(second.m_bDisconnected);
}

TEST(ENetSystemInitTest, BadBindAddressOrTakenPortFails)
{
    CRecorder events;
    CENetSystem noHost(&events);
    Packet packet(1);
    // A server that was never initialised refuses even a broadcast.
    EXPECT_FALSE(noHost.SendPacket(nullptr, &packet, PACKETPRIORITY_LOW, PACKETFLAG_BROADCAST, 0));
    // Names ending in .invalid never resolve, so binding must fail.
    EXPECT_FALSE(noHost.InitAsServer(0, "no.such.host.invalid", false, kTestPeers));

    CENetSystem first(&events);
    ASSERT_TRUE(first.InitAsServer(0, "127.0.0.1", false, kTestPeers));
    CENetSystem second(&events);
    // The first server still holds this port, so the second bind must fail.
    EXPECT_FALSE(second.InitAsServer(first.GetPort(), "127.0.0.1", false, kTestPeers));
}
} // namespace
