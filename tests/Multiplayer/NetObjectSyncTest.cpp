// The outgoing sync pass over the recording transport: messages cut to one datagram that a client
// decodes whole, never reliable, peers the transport reports behind skipped while reliable messages
// still reach them in order, and far objects sent only every few passes with distance bands.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "Network/PacketIds.h"
#include "tests/Multiplayer/ObjectFixture.h"
#include "tools/ProtocolClient/ElementMessages.h"

namespace
{
using namespace Tarnwell3D;

class NetObjectSyncTest : public ObjectFixture
{
protected:
    // Sync records the client received per element id, decoded as a client decodes them.
    std::map<int32_t, int> RecordsTo(int index)
    {
        std::map<int32_t, int> counts;
        for (const Bytes& payload : PayloadsTo(index, PACKET_SYNC))
        {
            std::vector<ProtoClient::tElementRecord> records;
            EXPECT_TRUE(ProtoClient::DecodeRecords(ProtoClient::Bytes(payload.begin(), payload.end()), records));
            for (const auto& record : records)
                ++counts[record.id];
        }
        return counts;
    }
};

TEST_F(NetObjectSyncTest, CutMessagesFitOneDatagramAndCarryEveryRecordWhole)
{
    constexpr int kObjects = 300;
    CGTAClient* syncer = Join(0, {0, 0, 0});
    Join(1, {1, 0, 0});
    std::set<int32_t> ids;
    for (int i = 0; i < kObjects; ++i)
        ids.insert(Spawn(ELEMENT_OBJECT, {float(i % 10), float(i / 10), 0}, 0x0970)->GetId());
    ids.insert(syncer->GetPlayerId());
    m_Manager.UpdateStreaming();
    for (bool shared : {true, false})
    {
        Sent().clear();
        if (shared)
            m_Manager.SendAllSync(PACKETPRIORITY_LOW, PACKETFLAG_NONE);
        else
            m_Manager.SendSync(m_Machines.GetMachine(1), PACKETPRIORITY_LOW, PACKETFLAG_NONE);
        const auto payloads = PayloadsTo(1, PACKET_SYNC);
        EXPECT_GT(payloads.size(), 4u) << shared; // about 6,600 bytes of records
        for (const Bytes& payload : payloads)
            EXPECT_LE(payload.size() + 8, CNetObjectMgr::kMaxSyncMessageSize) << shared;
        std::set<int32_t> received;
        for (const auto& [id, count] : RecordsTo(1))
        {
            EXPECT_EQ(count, 1) << id;
            received.insert(id);
        }
        EXPECT_EQ(received, ids) << shared;
    }
}

TEST_F(NetObjectSyncTest, SyncIsNeverSentReliably)
{
    CGTAClient* a = Join(0, {0, 0, 0});
    Join(1, {1, 0, 0});
    m_Manager.UpdateStreaming();
    Sent().clear();
    m_Manager.SendAllSync(PACKETPRIORITY_LOW, PACKETFLAG_RELIABLE | PACKETFLAG_UNSEQUENCED);
    m_Manager.SendSync(a, PACKETPRIORITY_LOW, PACKETFLAG_RELIABLE);
    ASSERT_EQ(Sent().size(), 3u);
    for (const auto& sent : Sent())
    {
        EXPECT_EQ(sent.Id(), PACKET_SYNC);
        EXPECT_EQ(sent.flags & PACKETFLAG_RELIABLE, 0u);
        EXPECT_EQ(sent.channel, 1);
    }
    EXPECT_EQ(Sent()[0].flags & PACKETFLAG_UNSEQUENCED, PACKETFLAG_UNSEQUENCED);
}

// A peer behind gets no sync in that pass, but creates and deletes still reach it, in order.
TEST_F(NetObjectSyncTest, PeerBehindIsSkippedButGetsEveryReliableMessage)
{
    Join(0, {0, 0, 0});
    Join(1, {0, 0, 0});
    Join(2, {0, 0, 0});
    m_Manager.UpdateStreaming();
    m_pTransport->m_Behind.insert(&m_Peers[1]);
    Sent().clear();
    m_Manager.SendAllSync(PACKETPRIORITY_LOW, PACKETFLAG_NONE);
    EXPECT_TRUE(PayloadsTo(1, PACKET_SYNC).empty());
    EXPECT_EQ(RecordsTo(2).size(), 2u); // the other two players

    CPositionedObject* object = Spawn(ELEMENT_OBJECT, {1, 0, 0});
    m_Manager.UpdateStreaming();
    ASSERT_TRUE(m_Manager.DestroyObject(object));
    const auto ids = IdsSentTo(1, true);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0], PACKET_ELEMENT_CREATE);
    EXPECT_EQ(ids[1], PACKET_ELEMENT_DELETE);

    m_pTransport->m_Behind.clear();
    Sent().clear();
    m_Manager.SendAllSync(PACKETPRIORITY_LOW, PACKETFLAG_NONE);
    EXPECT_EQ(RecordsTo(1).size(), 2u); // caught up with the then-latest state
}

struct BandCase
{
    const char* name;
    float distance; // from the receiving client, stream-in distance 100
    bool bands;
    int passesOutOfFour;
};

const BandCase kBandCases[] = {
    {"NearEveryPass", 10.0f, true, 4},         {"JustInsideTheNearBand", 49.9f, true, 4},
    {"MiddleEverySecondPass", 70.0f, true, 2}, {"BeyondStreamInEveryFourthPass", 150.0f, true, 1},
    {"BandsOffEveryPass", 150.0f, false, 4},
};

class SyncBandTest : public NetObjectSyncTest, public ::testing::WithParamInterface<BandCase>
{
};

TEST_P(SyncBandTest, FarObjectsGoEveryFewPasses)
{
    const BandCase& c = GetParam();
    m_Manager.SetSyncDistanceBands(c.bands);
    Join(0, {0, 0, 0});
    Join(1, {0, 0, 0});
    CPositionedObject* object = Spawn(ELEMENT_OBJECT, {10, 0, 0});
    m_Manager.UpdateStreaming();
    object->m_Position = {0, c.distance, 0}; // still within the stream-out distance: stays created
    m_Manager.UpdateStreaming();
    ASSERT_TRUE(object->IsCreatedFor(m_Machines.GetMachine(1)));
    Sent().clear();
    for (int pass = 0; pass < 4; ++pass)
        m_Manager.SendAllSync(PACKETPRIORITY_LOW, PACKETFLAG_NONE);
    EXPECT_EQ(RecordsTo(1)[object->GetId()], c.passesOutOfFour);
    EXPECT_EQ(RecordsTo(1)[m_Machines.GetMachine(0)->GetPlayerId()], 4) << "a player beside it every pass";
}

INSTANTIATE_TEST_SUITE_P(Bands, SyncBandTest, ::testing::ValuesIn(kBandCases),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace
