// What one remote party may make the ENet transport hold: the guard's decisions on hand-made host
// state, then the same limits through the transport against real ENet clients and raw datagrams
// on loopback (half-open floods, messages before admission, a client that stops acknowledging).
#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <enet/enet.h>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "Network/ENetPeerGuard.h"
#include "Network/ENetSystem.h"
#include "Network/Packet.h"
#include "tests/Engine/LogCapture.h"
#include "tests/Network/RawConnectRequest.h"
#include "tests/Network/RecordingEvents.h"
#include "tests/Network/TestClient.h"

namespace
{
constexpr uint32_t kAddressA = 0x0200007F; // 127.0.0.2 in network order
constexpr uint32_t kAddressB = 0x0300007F; // 127.0.0.3
constexpr size_t kMaxMessage = CNetSystem::kMaxMessageSize;
constexpr size_t kMaxWaiting = CNetSystem::kMaxWaitingData;

// A host with peers as ENet would leave them, for the guard alone.
class CFakeHost
{
public:
    explicit CFakeHost(size_t peers) : m_Peers(peers)
    {
        std::memset(&m_Host, 0, sizeof(m_Host));
        for (ENetPeer& peer : m_Peers)
        {
            std::memset(&peer, 0, sizeof(peer));
            enet_list_clear(&peer.outgoingCommands);
        }
        m_Host.peers = m_Peers.data();
        m_Host.peerCount = peers;
        m_Guard.Init(&m_Host, kMaxMessage, kMaxWaiting);
    }
    ENetPeer& Peer(size_t index, ENetPeerState state, uint32_t address)
    {
        m_Peers[index].state = state;
        m_Peers[index].address.host = address;
        return m_Peers[index];
    }
    // A datagram whose header names the peer id, as it arrives from the address.
    bool Datagram(uint16_t peerId, uint32_t from)
    {
        const uint16_t field = htons(peerId);
        std::memcpy(m_Bytes, &field, sizeof(field));
        m_Host.receivedData = m_Bytes;
        m_Host.receivedDataLength = sizeof(m_Bytes);
        m_Host.receivedAddress.host = from;
        return m_Guard.OnDatagram(&m_Host);
    }

    ENetHost m_Host;
    std::vector<ENetPeer> m_Peers;
    CENetPeerGuard m_Guard;
    enet_uint8 m_Bytes[4] = {};
};

struct HalfOpenCase
{
    const char* name;
    size_t fromSender;    // connections the sender's address already holds
    bool admitted;        // whether those were admitted
    bool senderElsewhere; // the request comes from another address
    bool refused;
};

const HalfOpenCase kHalfOpenCases[] = {
    {"BelowTheLimit", CENetPeerGuard::kMaxUnadmittedPerAddress - 1, false, false, false},
    {"AtTheLimit", CENetPeerGuard::kMaxUnadmittedPerAddress, false, false, true},
    {"AdmittedOnesDoNotCount", 10, true, false, false},
    {"OtherAddressesStillConnect", 10, false, true, false},
};

class HalfOpenTest : public ::testing::TestWithParam<HalfOpenCase>
{
};

TEST_P(HalfOpenTest, ConnectionRequestsCountFromTheFirstDatagram)
{
    const HalfOpenCase& c = GetParam();
    CLogCapture log;
    CFakeHost host(16);
    for (size_t i = 0; i < c.fromSender; ++i)
    {
        host.Peer(i, ENET_PEER_STATE_ACKNOWLEDGING_CONNECT, kAddressA);
        host.m_Guard.SetAdmitted(i, c.admitted);
    }
    EXPECT_EQ(host.Datagram(ENET_PROTOCOL_MAXIMUM_PEER_ID, c.senderElsewhere ? kAddressB : kAddressA), c.refused);
    EXPECT_EQ(log.Text().find("127.0.0.2") != std::string::npos, c.refused);
}

INSTANTIATE_TEST_SUITE_P(Requests, HalfOpenTest, ::testing::ValuesIn(kHalfOpenCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ENetPeerGuard, RefusalsFromOneAddressAreLoggedOncePerInterval)
{
    CLogCapture log;
    CFakeHost host(8);
    for (size_t i = 0; i < CENetPeerGuard::kMaxUnadmittedPerAddress; ++i)
        host.Peer(i, ENET_PEER_STATE_CONNECTING, kAddressA);
    for (int i = 0; i < 1000; ++i)
        EXPECT_TRUE(host.Datagram(ENET_PROTOCOL_MAXIMUM_PEER_ID, kAddressA));
    const std::string text = log.Text();
    EXPECT_NE(text.find("127.0.0.2"), std::string::npos);
    EXPECT_EQ(text.find("127.0.0.2"), text.rfind("127.0.0.2")) << text;
}

TEST(ENetPeerGuard, MessageLimitsFollowThePeerTheDatagramIsFor)
{
    CFakeHost host(4);
    host.Peer(0, ENET_PEER_STATE_CONNECTED, kAddressA);
    host.Peer(1, ENET_PEER_STATE_CONNECTED, kAddressA);
    host.m_Guard.SetAdmitted(1, true);
    EXPECT_FALSE(host.Datagram(0, kAddressA));
    EXPECT_EQ(host.m_Host.maximumPacketSize, CENetPeerGuard::kMaxPreJoinMessageSize);
    EXPECT_FALSE(host.Datagram(1, kAddressA));
    EXPECT_EQ(host.m_Host.maximumPacketSize, kMaxMessage);
    EXPECT_EQ(host.m_Host.maximumWaitingData, kMaxWaiting);
}

struct HeldCase
{
    const char* name;
    bool admitted;
    size_t waiting; // bytes the peer holds in messages not yet delivered
    bool dropped;
};

const HeldCase kHeldCases[] = {
    {"AdmittedBelowItsCap", true, kMaxWaiting - 1, false},
    {"AdmittedAtItsCap", true, kMaxWaiting, true},
    {"UnadmittedConnectMessage", false, 200, false},
    {"UnadmittedPastThePreJoinCap", false, 2 * CENetPeerGuard::kMaxPreJoinMessageSize, true},
};

class HeldTest : public ::testing::TestWithParam<HeldCase>
{
};

TEST_P(HeldTest, APeerOverItsCapIsDroppedWithALogLine)
{
    const HeldCase& c = GetParam();
    CLogCapture log;
    CFakeHost host(4);
    host.Peer(2, ENET_PEER_STATE_CONNECTED, kAddressA).totalWaitingData = c.waiting;
    host.m_Guard.SetAdmitted(2, c.admitted);
    std::vector<ENetPeer*> drops;
    host.m_Guard.CheckIncoming(&host.m_Host, drops);
    EXPECT_EQ(drops.size(), c.dropped ? 1u : 0u);
    EXPECT_EQ(log.Text().find("Dropped the connection from 127.0.0.2") != std::string::npos, c.dropped);
}

INSTANTIATE_TEST_SUITE_P(Held, HeldTest, ::testing::ValuesIn(kHeldCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ENetPeerGuard, TogetherOverTheTotalTheLargestHolderGoes)
{
    CLogCapture log;
    CFakeHost host(4);
    host.m_Guard.SetHeldLimit(3 * kMaxMessage);
    for (size_t i = 0; i < 3; ++i)
    {
        host.Peer(i, ENET_PEER_STATE_CONNECTED, kAddressA).totalWaitingData = kMaxMessage + i;
        host.m_Guard.SetAdmitted(i, true);
    }
    std::vector<ENetPeer*> drops;
    host.m_Guard.CheckIncoming(&host.m_Host, drops);
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0], &host.m_Peers[2]);
    host.m_Peers[2].state = ENET_PEER_STATE_DISCONNECTED;
    drops.clear();
    host.m_Guard.CheckIncoming(&host.m_Host, drops);
    EXPECT_TRUE(drops.empty());
}

TEST(ENetPeerGuard, APeerThatStoppedAnsweringIsBehind)
{
    CFakeHost host(2);
    ENetPeer& peer = host.Peer(0, ENET_PEER_STATE_CONNECTED, kAddressA);
    host.m_Host.serviceTime = 50000;
    peer.lastReceiveTime = 49990;
    std::vector<ENetPeer*> drops;
    host.m_Guard.CheckOutgoing(&host.m_Host, drops);
    EXPECT_FALSE(host.m_Guard.IsBehind(0));
    peer.lastReceiveTime = 50000 - CENetPeerGuard::kSilentMs - 1;
    host.m_Guard.CheckOutgoing(&host.m_Host, drops);
    EXPECT_TRUE(host.m_Guard.IsBehind(0));
    EXPECT_TRUE(drops.empty());
    EXPECT_FALSE(host.m_Guard.IsBehind(1)); // no connection
}

// ---- Through the transport, on loopback ---------------------------------------------------------

// Services the server and the clients until the condition holds; false after five seconds.
bool PumpUntil(CENetSystem& server, const std::vector<CTestClient*>& clients, const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline)
    {
        server.Update();
        for (CTestClient* client : clients)
            client->Service();
        if (condition())
            return true;
    }
    return false;
}

TEST(ENetPeerGuardLoopback, HalfOpenFloodFromOneAddressLeavesRoomForOthers)
{
    CLogCapture log;
    CRecorder events;
    CENetSystem server(&events);
    ASSERT_TRUE(server.InitAsServer(0, "127.0.0.1", false, 8));
    const int flood = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = kAddressA;
    ASSERT_EQ(bind(flood, reinterpret_cast<sockaddr*>(&from), sizeof(from)), 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(server.GetPort());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (uint32_t id = 1; id <= 50; ++id) // never acknowledged, each a new connection
    {
        const auto datagram = RawConnectRequest(id);
        sendto(flood, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
        server.Update();
    }
    close(flood);
    CTestClient player(server.GetPort(), 2);
    EXPECT_TRUE(PumpUntil(server, {&player}, [&] { return player.m_bConnected && !events.m_Connects.empty(); }));
    EXPECT_NE(log.Text().find("CONNECT: 127.0.0.2 refused"), std::string::npos);
}

TEST(ENetPeerGuardLoopback, BeforeAdmissionOnlySmallMessagesAreGathered)
{
    CRecorder events;
    CENetSystem server(&events);
    ASSERT_TRUE(server.InitAsServer(0, "127.0.0.1", false, 8));
    CTestClient admitted(server.GetPort(), 2);
    ASSERT_TRUE(PumpUntil(server, {&admitted}, [&] { return admitted.m_bConnected && events.m_Connects.size() == 1; }));
    CTestClient stranger(server.GetPort(), 2);
    ASSERT_TRUE(PumpUntil(server, {&stranger}, [&] { return stranger.m_bConnected && events.m_Connects.size() == 2; }));
    int record = 0;
    void* admittedPeer = events.m_Connects[0];
    server.SetPeerData(admittedPeer, &record);
    const std::vector<unsigned char> large(16 * 1024, 'x');
    admitted.Send(large);
    stranger.Send(large);
    auto largeFrom = [&](void* peer)
    {
        for (const auto& packet : events.m_Packets)
            if (packet.first == peer && packet.second.size() == large.size())
                return true;
        return false;
    };
    ASSERT_TRUE(PumpUntil(server, {&admitted, &stranger}, [&] { return largeFrom(admittedPeer); }));
    for (int pass = 0; pass < 50; ++pass)
        PumpUntil(server, {&admitted, &stranger}, [] { return true; });
    EXPECT_EQ(events.m_Packets.size(), 1u) << "the stranger's message was never gathered";
}

// A client that stops acknowledging while reliable messages keep coming: it is dropped once what
// waits for it passes the limit, while a healthy client gets every message in order.
TEST(ENetPeerGuardLoopback, StalledPeerIsDroppedAtTheSendLimit)
{
    CLogCapture log;
    CRecorder events;
    CENetSystem server(&events);
    ASSERT_TRUE(server.InitAsServer(0, "127.0.0.1", false, 8));
    server.SetPeerSendLimit(128 * 1024);
    CTestClient stalled(server.GetPort(), 2);
    ASSERT_TRUE(PumpUntil(server, {&stalled}, [&] { return stalled.m_bConnected && events.m_Connects.size() == 1; }));
    CTestClient healthy(server.GetPort(), 2);
    ASSERT_TRUE(PumpUntil(server, {&healthy}, [&] { return healthy.m_bConnected && events.m_Connects.size() == 2; }));
    void* stalledPeer = events.m_Connects[0];
    void* healthyPeer = events.m_Connects[1];
    constexpr int kMessages = 400;
    for (int i = 0; i < kMessages; ++i)
    {
        Packet packet(7);
        packet.Write(std::vector<char>(1000, static_cast<char>(i)).data(), 1000);
        server.SendPacket(stalledPeer, &packet, PACKETPRIORITY_LOW, PACKETFLAG_RELIABLE, 0);
        server.SendPacket(healthyPeer, &packet, PACKETPRIORITY_LOW, PACKETFLAG_RELIABLE, 0);
        server.Update();
        healthy.Service();
    }
    ASSERT_TRUE(PumpUntil(server, {&healthy}, [&] { return healthy.m_Received.size() == kMessages; }));
    for (int i = 0; i < kMessages; ++i)
        EXPECT_EQ(healthy.m_Received[i][8], static_cast<unsigned char>(i)) << i;
    ASSERT_EQ(events.m_Disconnects.size(), 1u);
    EXPECT_EQ(events.m_Disconnects[0].first, stalledPeer);
    EXPECT_NE(log.Text().find("more than 131072 bytes wait to be sent"), std::string::npos);
}
} // namespace
