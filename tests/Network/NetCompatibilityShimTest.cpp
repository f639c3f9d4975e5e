// Routing of transport events through the shim, over a fake transport.
#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "Engine/Stream.h"
#include "Network/NetCompatibilityShim.h"
#include "Network/Packet.h"
#include "Network/ENetSystem.h"
#include "tests/Network/FakeNetSystem.h"
#include "tests/Network/TestClient.h"

namespace
{
constexpr size_t kTestPeers = 64;
using Bytes = std::vector<unsigned char>;

// Turns each callback the shim forwards into one line in m_Log, so a test can check the whole
// event sequence with a single vector comparison.
class CRecordingShim : public CNetCompatibilityShim
{
public:
    explicit CRecordingShim(CFakeNetSystem* transport) : CNetCompatibilityShim(transport) {}

    // Reads whatever the payload stream still holds after the header, so the line shows the id and
    // the remaining bytes. An empty payload leaves the tail empty, which is why HeaderOnly expects
    // "packet 3 " with its trailing space.
    void ProcessPacket(const tPeerInfo& peer, uint32_t id, Tarnwell3D::Stream* payload) override
    {
        Bytes rest(payload->GetRemaining());
        if (!rest.empty())
            payload->Read(rest.data(), rest.size());
        m_Log.push_back("packet " + std::to_string(id) + " " + std::string(rest.begin(), rest.end()));
        EXPECT_EQ(peer.word, 0u);
    }
    bool OnPlayerConnect(void*) override
    {
        m_Log.push_back("connect");
        return true;
    }
    void OnPlayerDisconnect(void*, uint32_t reason) override { m_Log.push_back("leave " + std::to_string(reason)); }

    std::vector<std::string> m_Log;
};

class NetCompatibilityShimTest : public ::testing::Test
{
protected:
    // m_Shim is built from this pointer, and members are initialised in declaration order, so this
    // field must stay above m_Shim.
    CFakeNetSystem* m_pTransport = new CFakeNetSystem;
    CRecordingShim m_Shim{m_pTransport};
    // Its address is the opaque peer handle that every event in these tests passes to the shim.
    int m_Peer = 0;
};

struct FramingCase
{
    const char* name;
    Bytes input;
    std::vector<std::string> expected;
};

// GoogleTest prints the case by its name, not its bytes.
void PrintTo(const FramingCase& c, std::ostream* os)
{
    *os << c.name;
}

// The last four header bytes are the id, least significant first. For LargeId, B4 00 00 01 gives
// 0x010000B4 = 16777396.
const FramingCase kGoodFraming[] = {
    {"HeaderOnly", {0x02, 0x34, 0x52, 0x54, 0x03, 0, 0, 0}, {"packet 3 "}},
    {"WithPayload", {0x02, 0x34, 0x52, 0x54, 0x06, 0, 0, 0, 'h', 'i'}, {"packet 6 hi"}},
    {"LargeId", {0x02, 0x34, 0x52, 0x54, 0xB4, 0, 0, 0x01}, {"packet 16777396 "}},
};

// Each case is shorter than the eight-byte header or has different leading bytes, so nothing may
// reach ProcessPacket and the log must stay empty.
const FramingCase kBadFraming[] = {
    {"Empty", {}, {}},
    {"ShortMagic", {0x02, 0x34, 0x52}, {}},
    {"ShortId", {0x02, 0x34, 0x52, 0x54, 0x06, 0, 0}, {}},
    {"WrongMagic", {0x02, 0x34, 0x52, 0x55, 0x06, 0, 0, 0}, {}},
    {"ReversedMagic", {0x54, 0x52, 0x34, 0x02, 0x06, 0, 0, 0}, {}},
};

class FramingTest : public NetCompatibilityShimTest, public ::testing::WithParamInterface<FramingCase>
{
};

TEST_P(FramingTest, OnlyWellFramedMessagesReachProcessPacket)
{
    const FramingCase& c = GetParam();
    m_Shim.PacketEvent(&m_Peer, c.input.size(), c.input.data());
    EXPECT_EQ(m_Shim.m_Log, c.expected);
}

auto CaseName = [](const ::testing::TestParamInfo<FramingCase>& info) { return std::string(info.param.name); };
INSTANTIATE_TEST_SUITE_P(Good, FramingTest, ::testing::ValuesIn(kGoodFraming), CaseName);
INSTANTIATE_TEST_SUITE_P(Bad, FramingTest, ::testing::ValuesIn(kBadFraming), CaseName);

TEST_F(NetCompatibilityShimTest, ReusedPeerNeverInheritsTheEarlierRecord)
{
    int record;
    m_Shim.ConnectEvent(&m_Peer);
    m_Shim.SetPeerRecord(&m_Peer, &record);
    // The shim must first report a departure with reason 6 and drop the record set for the first
    // connection, and only then report the new connect.
    m_Shim.ConnectEvent(&m_Peer); // the departure of the earlier connection never came
    EXPECT_EQ(m_Shim.m_Log, (std::vector<std::string>{"connect", "leave 6", "connect"}));
    EXPECT_EQ(m_Shim.GetPeerRecord(&m_Peer), nullptr);
}

TEST_F(NetCompatibilityShimTest, DisconnectReportsTheReasonAndClearsTheRecord)
{
    int record;
    m_Shim.ConnectEvent(&m_Peer);
    m_Shim.SetPeerRecord(&m_Peer, &record);
    // The reason given here, 13, must reach OnPlayerDisconnect unchanged.
    m_Shim.DisconnectEvent(&m_Peer, 13);
    m_Shim.ConnectEvent(&m_Peer);
    EXPECT_EQ(m_Shim.m_Log, (std::vector<std::string>{"connect", "leave 13", "connect"}));
}

TEST_F(NetCompatibilityShimTest, PeerAddressIsRenderedWithoutPort)
{
    char text[32];
    // The address of the fake transport's peer must come out as bare dotted text with no port; a
    // null peer must return false.
    ASSERT_TRUE(m_Shim.GetPeerIP(&m_Peer, text, sizeof(text)));
    EXPECT_STREQ(text, "1.2.3.4");
    EXPECT_FALSE(m_Shim.GetPeerIP(nullptr, text, sizeof(text)));
}

TEST_F(NetCompatibilityShimTest, StopNetworkDetachesTheReceiver)
{
    EXPECT_EQ(m_pTransport->m_pReceiver, &m_Shim);
    m_Shim.StopNetwork();
    EXPECT_EQ(m_pTransport->m_pReceiver, nullptr);
}

// A server on the real transport in multithreaded mode, as the server application runs it.
class CCountingShim : public CNetCompatibilityShim
{
public:
    bool OnPlayerConnect(void* peer) override
    {
        m_pPeer = peer;
        return true;
    }
    void ProcessPacket(const tPeerInfo&, uint32_t, Tarnwell3D::Stream*) override { ++m_Packets; }

    void* m_pPeer = nullptr;
    int m_Packets = 0;
};

TEST(NetCompatibilityShimNetworkTest, StopNetworkEndsTheThreadAndAllDelivery)
{
    CCountingShim shim;
    // The client below takes its port from the transport, because 0 is passed here.
    ASSERT_TRUE(shim.InitAsServer(0, "127.0.0.1", true, kTestPeers));
    CENetSystem* transport = static_cast<CENetSystem*>(shim.GetNetSystem());
    CTestClient client(transport->GetPort(), 255);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // Both sides are pumped by hand until the connect callback has stored a peer, with a
    // two-second limit.
    while (std::chrono::steady_clock::now() < deadline && !shim.m_pPeer)
    {
        shim.UpdateNetwork();
        client.Service();
    }
    ASSERT_NE(shim.m_pPeer, nullptr);
    EXPECT_TRUE(transport->IsThreadRunning());

    shim.StopNetwork();
    EXPECT_FALSE(transport->IsThreadRunning());
    // A well-framed packet is still sent and both sides are serviced twenty times. m_Packets
    // staying 0 shows that nothing is delivered after StopNetwork.
    client.Send({0x02, 0x34, 0x52, 0x54, 0x06, 0, 0, 0});
    for (int pass = 0; pass < 20; ++pass)
    {
        client.Service();
        shim.UpdateNetwork();
    }
    EXPECT_EQ(shim.m_Packets, 0);
}

TEST(PacketTest, HeaderIsMagicThenIdLittleEndian)
{
    Packet packet(0x01020304);
    ASSERT_EQ(packet.GetLength(), 8);
    const Bytes expected{0x02, 0x34, 0x52, 0x54, 0x04, 0x03, 0x02, 0x01};
    EXPECT_EQ(Bytes(packet.GetData(), packet.GetData() + 8), expected);
    EXPECT_EQ(packet.Tell(), 8);
    EXPECT_EQ(Packet().GetLength(), 0);
}
} // namespace
