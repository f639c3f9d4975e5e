// What one remote party may make the ENet transport hold: the guard's decisions on hand-made host
// state, then the same limits through the transport against real ENet clients and raw datagrams
// on loopback (half-open floods, messages before admission, a client that stops acknowledging).
#include <algorithm>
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

#include "Engine/LogThrottle.h"
#include "Network/ENetPeerGuard.h"
#include "Network/ENetSystem.h"
#include "Network/Packet.h"
#include "tests/Engine/LogCapture.h"
#include "tests/Network/ENetCommands.h"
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
    // A datagram whose header names the peer id, as it arrives from the address (port 0), with the
    // commands after the header (by default none).
    bool Datagram(uint16_t peerId, uint32_t from, const ENetCommands::Bytes& commands = {}, uint16_t fromPort = 0)
    {
        const uint16_t field = htons(peerId);
        m_Bytes.assign(sizeof(field), 0);
        std::memcpy(m_Bytes.data(), &field, sizeof(field));
        m_Bytes.insert(m_Bytes.end(), commands.begin(), commands.end());
        m_Host.receivedData = m_Bytes.data();
        m_Host.receivedDataLength = m_Bytes.size();
        m_Host.receivedAddress.host = from;
        m_Host.receivedAddress.port = fromPort;
        return m_Guard.OnDatagram(&m_Host);
    }
    std::vector<ENetPeer*> CheckIncoming()
    {
        std::vector<ENetPeer*> drops;
        m_Guard.CheckIncoming(&m_Host, drops);
        return drops;
    }

    ENetHost m_Host;
    std::vector<ENetPeer> m_Peers;
    CENetPeerGuard m_Guard;
    ENetCommands::Bytes m_Bytes;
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
    host.m_Guard.SetHeldLimit(5 * kMaxMessage); // three held, and room kept for any peer to start one more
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

struct ChannelCase
{
    const char* name;
    bool admitted;
    uint8_t channel;
    size_t length; // of the whole message; sent as one small fragment of it
    bool refused;
};

const ChannelCase kChannelCases[] = {
    {"GameMessageAtItsLimit", true, 0, CENetPeerGuard::kGameChannelLimit, false},
    {"GameMessageOverItsLimit", true, 0, CENetPeerGuard::kGameChannelLimit + 1, true},
    {"SyncAtItsLimit", true, 1, CENetPeerGuard::kSyncChannelLimit, false},
    {"SyncOverItsLimit", true, 1, CENetPeerGuard::kSyncChannelLimit + 1, true},
    {"SyncOfAMegabyte", true, 1, 1 << 20, true},
    {"RelayAtItsLimit", true, 2, CENetPeerGuard::kRelayChannelLimit, false},
    {"RelayOverItsLimit", true, 2, CENetPeerGuard::kRelayChannelLimit + 1, true},
    {"UnusedChannelSmall", true, 9, CENetPeerGuard::kMaxPreJoinMessageSize, false},
    {"UnusedChannelLarge", true, 9, CENetPeerGuard::kMaxPreJoinMessageSize + 1, true},
    {"BeforeJoiningConnectSize", false, 0, CENetPeerGuard::kMaxPreJoinMessageSize, false},
    {"BeforeJoiningLarger", false, 0, CENetPeerGuard::kMaxPreJoinMessageSize + 1, true},
    {"BeforeJoiningOnTheSyncChannel", false, 1, CENetPeerGuard::kMaxPreJoinMessageSize + 1, true},
};

class ChannelTest : public ::testing::TestWithParam<ChannelCase>
{
};

// The size ENet gathers for is the one the fragment names, however little of it has come.
TEST_P(ChannelTest, AMessageLongerThanItsChannelCarriesDropsThePeer)
{
    const ChannelCase& c = GetParam();
    Tarnwell3D::CLogThrottle::Remote().Clear(); // each case starts with the address's full allowance
    CLogCapture log;
    CFakeHost host(4);
    host.Peer(1, ENET_PEER_STATE_CONNECTED, kAddressA);
    host.m_Guard.SetAdmitted(1, c.admitted);
    const auto commands =
        ENetCommands::Join({ENetCommands::Ping(), ENetCommands::Send(ENET_PROTOCOL_COMMAND_SEND_FRAGMENT, c.channel, 1,
                                                                     static_cast<uint32_t>(c.length))});
    EXPECT_EQ(host.Datagram(1, kAddressA, commands), c.refused);
    const std::vector<ENetPeer*> drops = host.CheckIncoming();
    EXPECT_EQ(drops.size(), c.refused ? 1u : 0u);
    EXPECT_EQ(log.Text().find("Dropped the connection from 127.0.0.2: it sent a message of " +
                              std::to_string(c.length)) != std::string::npos,
              c.refused)
        << log.Text();
}

INSTANTIATE_TEST_SUITE_P(Channels, ChannelTest, ::testing::ValuesIn(kChannelCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ENetPeerGuard, ACompressedDatagramIsJudgedOnceDecompressed)
{
    CFakeHost host(2);
    host.Peer(0, ENET_PEER_STATE_CONNECTED, kAddressA);
    host.m_Guard.SetAdmitted(0, true);
    // Compressed: the guard cannot read the commands before ENet has decompressed them.
    EXPECT_FALSE(host.Datagram(ENET_PROTOCOL_HEADER_FLAG_COMPRESSED, kAddressA, {0x12, 0x34}));
    const auto commands = ENetCommands::Send(ENET_PROTOCOL_COMMAND_SEND_FRAGMENT, 1, 1, 1 << 20);
    EXPECT_FALSE(host.m_Guard.OnDecompressed(commands.data(), commands.size()));
    EXPECT_EQ(host.CheckIncoming().size(), 1u);
}

TEST(ENetPeerGuard, ADatagramENetWouldNotTakeAsThePeersDropsNobody)
{
    CFakeHost host(2);
    ENetPeer& peer = host.Peer(0, ENET_PEER_STATE_CONNECTED, kAddressA);
    peer.address.port = 5000;
    peer.incomingSessionID = 1;
    host.m_Guard.SetAdmitted(0, true);
    const auto oversized = ENetCommands::Send(ENET_PROTOCOL_COMMAND_SEND_FRAGMENT, 1, 1, 1 << 20);
    EXPECT_FALSE(host.Datagram(0, kAddressB, oversized, 5000));       // another address
    EXPECT_FALSE(host.Datagram(0, kAddressA, oversized, 5001));       // another port
    EXPECT_FALSE(host.Datagram(2 << 12, kAddressA, oversized, 5000)); // another session
    EXPECT_TRUE(host.CheckIncoming().empty());
    EXPECT_TRUE(host.Datagram(1 << 12, kAddressA, oversized, 5000)); // the peer itself
    EXPECT_EQ(host.CheckIncoming().size(), 1u);
}

// Many peers starting the largest messages within one service call, with no CheckIncoming between
// their datagrams: what ENet may start for each (it starts a new message while the peer holds less
// than maximumWaitingData, each at most maximumPacketSize) never takes the total past the cap.
TEST(ENetPeerGuard, OneBatchOfDatagramsCannotPassTheTotalCap)
{
    constexpr size_t kPeers = 128; // two datagrams each, so none reaches its own cap
    constexpr size_t kCap = 16 * kMaxMessage;
    CLogCapture log;
    CFakeHost host(kPeers);
    host.m_Guard.SetHeldLimit(kCap);
    for (size_t i = 0; i < kPeers; ++i)
    {
        host.Peer(i, ENET_PEER_STATE_CONNECTED, kAddressA);
        host.m_Guard.SetAdmitted(i, true);
    }
    size_t total = 0;
    for (int datagram = 0; datagram < 256; ++datagram)
    {
        ENetPeer& peer = host.m_Peers[datagram % kPeers];
        ASSERT_FALSE(host.Datagram(static_cast<uint16_t>(datagram % kPeers), kAddressA));
        for (int message = 0; message < 3 && peer.totalWaitingData < host.m_Host.maximumWaitingData; ++message)
        {
            const size_t length = std::min(kMaxMessage, host.m_Host.maximumPacketSize);
            peer.totalWaitingData += length;
            total += length;
        }
        ASSERT_LE(total, kCap) << "after datagram " << datagram;
    }
    // Once nearly full, the largest holders go until any peer may start the largest message again.
    const std::vector<ENetPeer*> drops = host.CheckIncoming();
    EXPECT_FALSE(drops.empty());
    size_t kept = 0;
    for (const ENetPeer& peer : host.m_Peers)
        if (std::find(drops.begin(), drops.end(), &peer) == drops.end())
            kept += peer.totalWaitingData;
    EXPECT_LE(kept + 2 * kMaxMessage, kCap);
    EXPECT_NE(log.Text().find("all connections together hold"), std::string::npos);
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

// Sends, outside ENet's queue, the first of 1024 fragments of a reliable message on channel 0 that
// is never finished; message numbers the messages a client starts this way.
void SendFirstFragment(CTestClient& client, uint32_t length, uint16_t message)
{
    ENetPeer* peer = client.m_pPeer;
    const uint16_t sequence =
        static_cast<uint16_t>(peer->channels[0].outgoingReliableSequenceNumber + 1 + message * 1024);
    ENetCommands::Bytes datagram(2);
    const uint16_t field =
        htons(peer->outgoingPeerID | (peer->outgoingSessionID << ENET_PROTOCOL_HEADER_SESSION_SHIFT));
    std::memcpy(datagram.data(), &field, sizeof(field));
    ENetCommands::Bytes command = ENetCommands::Send(ENET_PROTOCOL_COMMAND_SEND_FRAGMENT, 0, 64, length);
    ENetProtocolSendFragment* fragment = reinterpret_cast<ENetProtocolSendFragment*>(command.data());
    fragment->header.reliableSequenceNumber = htons(sequence);
    fragment->startSequenceNumber = htons(sequence);
    fragment->fragmentCount = htonl(1024);
    datagram.insert(datagram.end(), command.begin(), command.end());
    ENetBuffer buffer;
    buffer.data = datagram.data();
    buffer.dataLength = datagram.size();
    enet_socket_send(client.m_pHost->socket, &peer->address, &buffer, 1);
}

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

// Through ENet's own compression: the guard reads the commands ENet decompressed.
TEST(ENetPeerGuardLoopback, AJoinedClientsMessagesAreHeldToTheirChannels)
{
    CLogCapture log;
    CRecorder events;
    CENetSystem server(&events);
    ASSERT_TRUE(server.InitAsServer(0, "127.0.0.1", false, 8));
    CTestClient client(server.GetPort(), 4);
    ASSERT_TRUE(PumpUntil(server, {&client}, [&] { return client.m_bConnected && events.m_Connects.size() == 1; }));
    int record = 0;
    server.SetPeerData(events.m_Connects[0], &record);
    const std::vector<unsigned char> large(100 * 1024, 'x');
    client.Send(large, ENET_PACKET_FLAG_RELIABLE, CENetPeerGuard::kGameChannel);
    ASSERT_TRUE(PumpUntil(server, {&client}, [&] { return events.m_Packets.size() == 1; }));
    EXPECT_EQ(events.m_Packets[0].second.size(), large.size());
    client.Send(large, ENET_PACKET_FLAG_RELIABLE, CENetPeerGuard::kRelayChannel);
    ASSERT_TRUE(PumpUntil(server, {&client}, [&] { return events.m_Disconnects.size() == 1; }));
    EXPECT_EQ(events.m_Packets.size(), 1u);
    EXPECT_NE(log.Text().find("it sent a message of 102400 bytes on channel 2 (at most 65521 there)"),
              std::string::npos)
        << log.Text();
}

// Admitted clients that each start the largest messages and never finish them: once they hold
// nearly the total cap between them the largest holders are dropped, rather than the total staying
// just under the cap and everyone's next large message being refused from then on.
TEST(ENetPeerGuardLoopback, HoldersAtTheTotalCapAreDropped)
{
    constexpr size_t kClients = 12;
    CLogCapture log;
    CRecorder events;
    CENetSystem server(&events);
    ASSERT_TRUE(server.InitAsServer(0, "127.0.0.1", false, 32));
    server.SetHeldLimit(16 * kMaxMessage); // four clients' worth at their own cap
    std::vector<std::unique_ptr<CTestClient>> clients;
    int record = 0;
    for (size_t i = 0; i < kClients; ++i)
    {
        clients.push_back(std::make_unique<CTestClient>(server.GetPort(), 2));
        ASSERT_TRUE(PumpUntil(server, {clients.back().get()}, [&] { return events.m_Connects.size() == i + 1; }));
        server.SetPeerData(events.m_Connects[i], &record); // admitted
    }
    for (uint16_t message = 0; message < 3; ++message)
        for (const auto& client : clients)
            SendFirstFragment(*client, static_cast<uint32_t>(kMaxMessage), message);
    std::vector<CTestClient*> all;
    for (const auto& client : clients)
        all.push_back(client.get());
    EXPECT_TRUE(PumpUntil(server, all, [&] { return !events.m_Disconnects.empty(); })) << log.Text();
    EXPECT_NE(log.Text().find("all connections together hold"), std::string::npos);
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
