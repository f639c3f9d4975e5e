// The stream pass, syncer choice, the machine-leave clean-up and sync in both directions, over
// the recording transport.
#include <gtest/gtest.h>

#include "Engine/MemoryStream.h"
#include "Network/PacketIds.h"
#include "tests/Multiplayer/ObjectFixture.h"

namespace
{
using namespace Tarnwell3D;

class StreamingTest : public ObjectFixture
{
protected:
    // The ids in every PACKET_ELEMENT_DELETE the client received.
    std::vector<int32_t> DeletedFor(int index)
    {
        std::vector<int32_t> ids;
        // Skips the 2-byte count, then reads each id as 4 little-endian bytes. A trailing partial
        // id is ignored.
        for (const Bytes& payload : PayloadsTo(index, PACKET_ELEMENT_DELETE))
            for (size_t at = 2; at + 4 <= payload.size(); at += 4)
                ids.push_back(
                    int32_t(payload[at] | payload[at + 1] << 8 | payload[at + 2] << 16 | payload[at + 3] << 24));
        return ids;
    }
};

struct DistanceCase
{
    const char* name;
    float createdAt;  // distance when the first pass runs
    float movedTo;    // distance for the second pass
    bool afterFirst;  // created after the first pass
    bool afterSecond; // still created after the second
};

// Every CPositionedObject streams in at 100 and out at 200. Creation needs a distance below 100,
// so 100 itself stays out. A created element stays until its distance passes 200.
const DistanceCase kDistances[] = {
    {"JustInside", 99.9f, 99.9f, true, true},
    {"ExactlyAtStreamIn", 100.0f, 100.0f, false, false},
    {"BetweenTheDistancesStaysOut", 150.0f, 150.0f, false, false},
    {"BetweenTheDistancesStaysIn", 50.0f, 150.0f, true, true},
    {"ExactlyAtStreamOutStays", 50.0f, 200.0f, true, true},
    {"BeyondStreamOutGoes", 50.0f, 200.5f, true, false},
};

class StreamDistanceTest : public StreamingTest, public ::testing::WithParamInterface<DistanceCase>
{
};

TEST_P(StreamDistanceTest, HysteresisBetweenStreamInAndStreamOut)
{
    const DistanceCase& c = GetParam();
    CGTAClient* client = Join(0, {0, 0, 0});
    CPositionedObject* object = Spawn(ELEMENT_VEHICLE, {c.createdAt, 0, 0});
    m_Manager.UpdateStreaming();
    EXPECT_EQ(object->IsCreatedFor(client), c.afterFirst);
    // Moved along y, so its distance from the player at the origin equals movedTo.
    object->m_Position = {0, c.movedTo, 0};
    m_Manager.UpdateStreaming();
    EXPECT_EQ(object->IsCreatedFor(client), c.afterSecond);
    if (c.afterFirst && !c.afterSecond)
    {
        // On streaming out, the client receives a delete that names only this element.
        EXPECT_EQ(DeletedFor(0), std::vector<int32_t>{object->GetId()});
    }
}

INSTANTIATE_TEST_SUITE_P(Distances, StreamDistanceTest, ::testing::ValuesIn(kDistances),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StreamingTest, CreateMessageCarriesTheRecordAndThePlayerFollows)
{
    CGTAClient* client = Join(0, {0, 0, 0});
    // The first pass creates the player element for its own client.
    m_Manager.UpdateStreaming();
    const auto ids = IdsSentTo(0);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0], PACKET_ELEMENT_CREATE);
    // The create is sent before PACKET_PLAYER.
    EXPECT_EQ(ids[1], PACKET_PLAYER);
    Bytes expected{1, 0, 35, 0};           // one record of 35 bytes
    AppendInt32(expected, ELEMENT_PLAYER); // identifier
    AppendInt32(expected, 1);
    AppendInt32(expected, 0);                   // syncer: the client itself, chosen before writing
    AppendInt32(expected, -1);                  // no parent
    AppendInt32(expected, 0);                   // dimension
    expected.insert(expected.end(), {0, 0, 0}); // no name, no data
    for (int i = 0; i < 3; ++i)
        AppendFloat(expected, 0.0f);
    EXPECT_EQ(PayloadsTo(0, PACKET_ELEMENT_CREATE)[0], expected);
    EXPECT_EQ(PayloadsTo(0, PACKET_PLAYER)[0], (Bytes{1, 0, 0, 0}));
    EXPECT_EQ(Player(client)->GetSyncer(), client);
}

TEST_F(StreamingTest, DimensionsMustMatchUnlessOnAllDimensions)
{
    CGTAClient* client = Join(0, {0, 0, 0});
    CPositionedObject* elsewhere = Spawn(ELEMENT_OBJECT, {1, 0, 0});
    // Both elements are in dimension 3 while the player stays in dimension 0.
    elsewhere->SetDimension(3);
    CPositionedObject* everywhere = Spawn(ELEMENT_OBJECT, {1, 0, 0});
    everywhere->SetDimension(3);
    everywhere->SetFlag(NETOBJECT_ON_ALL_DIMENSIONS, true);
    m_Manager.UpdateStreaming();
    EXPECT_FALSE(elsewhere->IsCreatedFor(client));
    EXPECT_TRUE(everywhere->IsCreatedFor(client));
    // Moving the player into dimension 3 brings in the element there.
    Player(client)->SetDimension(3);
    m_Manager.UpdateStreaming();
    EXPECT_TRUE(elsewhere->IsCreatedFor(client));
    // Back in dimension 0 that element goes again, while the all-dimensions one stays.
    Player(client)->SetDimension(0);
    m_Manager.UpdateStreaming();
    EXPECT_FALSE(elsewhere->IsCreatedFor(client));
    EXPECT_TRUE(everywhere->IsCreatedFor(client));
}

TEST_F(StreamingTest, VetoedStreamInIsTriedAgainNextPass)
{
    m_Manager.SetEvents(&m_Events);
    CGTAClient* client = Join(0, {0, 0, 0});
    CPositionedObject* object = Spawn(ELEMENT_OBJECT, {1, 0, 0});
    // While vetoed, no create is sent and the element stays uncreated.
    m_Events.m_bVetoStreamIn = true;
    m_Manager.UpdateStreaming();
    EXPECT_FALSE(object->IsCreatedFor(client));
    m_Events.m_bVetoStreamIn = false;
    // Once the veto is lifted, the same element is offered again and created.
    m_Manager.UpdateStreaming();
    EXPECT_TRUE(object->IsCreatedFor(client));
}

TEST_F(StreamingTest, HandlerThatDestroysTheElementDuringTheWalkIsSurvived)
{
    m_Manager.SetEvents(&m_Events);
    CGTAClient* client = Join(0, {0, 0, 0});
    Spawn(ELEMENT_OBJECT, {1, 0, 0});
    CPositionedObject* kept = Spawn(ELEMENT_OBJECT, {1, 0, 0});
    // Element 2 is the first spawn after the player, which has id 1. The handler destroys it in
    // the middle of the pass, and the pass must still handle element 3.
    m_Events.m_OnStreamIn = [this](CNetObject* object, CNetMachine*)
    {
        if (object->GetId() == 2)
            m_Manager.DestroyObject(object);
    };
    m_Manager.UpdateStreaming();
    EXPECT_EQ(m_Manager.FromId(2), nullptr);
    EXPECT_TRUE(kept->IsCreatedFor(client));
    const auto creates = PayloadsTo(0, PACKET_ELEMENT_CREATE);
    ASSERT_EQ(creates.size(), 1u);
    // The low byte of the record count: the destroyed element was left out of the create message.
    EXPECT_EQ(creates[0][0], 2); // the player and the kept element only
}

TEST_F(StreamingTest, WithoutAPlayerNothingIsCreatedAndNothingDeleted)
{
    CGTAClient* client = Join(0, {0, 0, 0});
    CPositionedObject* object = Spawn(ELEMENT_OBJECT, {1, 0, 0});
    m_Manager.UpdateStreaming();
    ASSERT_TRUE(object->IsCreatedFor(client));
    // Without its player the pass has no position to measure from for this client.
    m_Manager.DestroyObject(Player(client));
    CPositionedObject* later = Spawn(ELEMENT_OBJECT, {1, 0, 0});
    m_Manager.UpdateStreaming();
    // The element created earlier keeps its state, and the new one is not created.
    EXPECT_TRUE(object->IsCreatedFor(client));
    EXPECT_FALSE(later->IsCreatedFor(client));
}

TEST_F(StreamingTest, TransientElementStreamedOutOfItsLastClientIsDestroyedForEveryone)
{
    Join(0, {0, 0, 0});
    // The transient flag is added to the usual spawn flags.
    CPositionedObject* object = Spawn(ELEMENT_OBJECT, {1, 0, 0}, 0x0970 | NETOBJECT_TRANSIENT);
    const int32_t id = object->GetId();
    m_Manager.UpdateStreaming();
    // Far beyond the stream-out distance of 200.
    object->m_Position = {500, 0, 0};
    Sent().clear();
    m_Manager.UpdateStreaming();
    EXPECT_EQ(m_Manager.FromId(id), nullptr);
    Bytes expected{1, 0};
    AppendInt32(expected, id);
    // One broadcast delete for every client instead of a delete sent to this client.
    EXPECT_EQ(Broadcasts(PACKET_ELEMENT_DELETE), std::vector<Bytes>{expected});
    EXPECT_TRUE(PayloadsTo(0, PACKET_ELEMENT_DELETE).empty());
}

TEST_F(StreamingTest, SyncerIsTheLowestClientThatHasTheElement)
{
    CGTAClient* high = Join(7, {0, 0, 0});
    CGTAClient* low = Join(2, {0, 0, 0});
    // Both players stand at the origin, so the element at distance 1 streams in for both clients.
    CPositionedObject* object = Spawn(ELEMENT_OBJECT, {1, 0, 0}, 0x0970);
    m_Manager.UpdateStreaming();
    EXPECT_EQ(object->GetSyncer(), low); // slot 2 streams first
    object->SetSyncer(nullptr, false);
    // With the syncer cleared, AssignSyncers picks the same lowest slot again.
    m_Manager.AssignSyncers();
    EXPECT_EQ(object->GetSyncer(), low);
    // Leaving clears the syncer role the client held.
    m_Manager.OnMachineLeave(low);
    EXPECT_EQ(object->GetSyncer(), nullptr);
    m_Manager.AssignSyncers();
    // The next assignment goes to the client that remains.
    EXPECT_EQ(object->GetSyncer(), high);
}

TEST_F(StreamingTest, LeavingClientLosesEverythingAndItsPlayer)
{
    CGTAClient* leaving = Join(0, {0, 0, 0});
    CGTAClient* staying = Join(1, {0, 0, 0});
    CPositionedObject* shared = Spawn(ELEMENT_OBJECT, {1, 0, 0});
    CPositionedObject* transient = Spawn(ELEMENT_OBJECT, {1, 0, 0}, 0x0970 | NETOBJECT_TRANSIENT);
    // Barred from the staying client, so the leaving client is the only one that has it.
    transient->SetExistsFor(staying, false);
    m_Manager.UpdateStreaming();
    const int32_t playerId = leaving->GetPlayerId();
    const int32_t transientId = transient->GetId();
    // The leave destroys the leaving client's player and the transient element only it had, and
    // resets its player id.
    m_Manager.OnMachineLeave(leaving);
    EXPECT_EQ(m_Manager.FromId(playerId), nullptr);
    EXPECT_EQ(m_Manager.FromId(transientId), nullptr);
    EXPECT_EQ(leaving->GetPlayerId(), INVALID_NETWORK_ID);
    EXPECT_FALSE(shared->IsCreatedFor(leaving));
    EXPECT_TRUE(shared->IsCreatedFor(staying));
    // The shared element stays created for the staying client and is no longer synced by the
    // client that left.
    EXPECT_NE(shared->GetSyncer(), leaving);
}

TEST_F(StreamingTest, SyncGoesToOthersAndNeverBackToItsSyncer)
{
    CGTAClient* a = Join(0, {0, 0, 0});
    Join(1, {0, 0, 0});
    m_Manager.UpdateStreaming();
    Sent().clear();
    // Client a receives only the record of client 1's player (id 2), never its own player (id 1),
    // which it syncs itself.
    m_Manager.SendSync(a, PACKETPRIORITY_LOW, PACKETFLAG_NONE);
    const auto toA = PayloadsTo(0, PACKET_SYNC);
    ASSERT_EQ(toA.size(), 1u);
    // One record of 20 bytes: the type, the id and three floats.
    Bytes expected{1, 0, 20, 0};
    AppendInt32(expected, ELEMENT_PLAYER);
    AppendInt32(expected, 2);
    for (int i = 0; i < 3; ++i)
        AppendFloat(expected, 0.0f);
    EXPECT_EQ(toA[0], expected);
    // Sync goes out on channel 1.
    EXPECT_EQ(Sent().back().channel, 1);
}

TEST_F(StreamingTest, NoSyncMessageForAClientThatSyncsEverythingItHas)
{
    // The only client syncs its own player and, as the lowest slot, the spawned element, so no
    // record is left to send to it.
    CGTAClient* alone = Join(0, {0, 0, 0});
    Spawn(ELEMENT_OBJECT, {1, 0, 0});
    m_Manager.UpdateStreaming();
    Sent().clear();
    m_Manager.SendSync(alone, PACKETPRIORITY_LOW, PACKETFLAG_NONE);
    m_Manager.SendAllSync(PACKETPRIORITY_LOW, PACKETFLAG_NONE);
    // No message at all is sent, not even an empty one.
    EXPECT_TRUE(Sent().empty());
}

TEST_F(StreamingTest, SharedPassSendsTheSameBytesAsOneByOne)
{
    std::vector<CGTAClient*> clients;
    for (int i = 0; i < 4; ++i)
        clients.push_back(Join(i, {float(i), 0, 0}));
    // Six elements near the four players, so each client receives records of the others' players
    // and of the elements.
    for (int i = 0; i < 6; ++i)
        Spawn(ELEMENT_OBJECT, {float(i), 1, 0});
    m_Manager.UpdateStreaming();
    Sent().clear();
    for (CGTAClient* client : clients)
        m_Manager.SendSync(client, PACKETPRIORITY_LOW, PACKETFLAG_NONE);
    // A copy is taken before the log is cleared.
    const auto oneByOne = Sent();
    Sent().clear();
    m_Manager.SendAllSync(PACKETPRIORITY_LOW, PACKETFLAG_NONE);
    // SendAllSync must match the one-by-one path message for message: same order, same peers, same
    // bytes.
    ASSERT_EQ(Sent().size(), oneByOne.size());
    for (size_t i = 0; i < oneByOne.size(); ++i)
    {
        EXPECT_EQ(Sent()[i].peer, oneByOne[i].peer);
        EXPECT_EQ(Sent()[i].bytes, oneByOne[i].bytes);
    }
}

// A client's PACKET_SYNC: count, then per record size, the unused word, the id and the body.
struct IncomingCase
{
    const char* name;
    int32_t id;              // the element the record names
    std::vector<float> body; // floats of the record body
    size_t extraBytes;       // bytes appended after the body inside the record
    bool fromSyncer;         // the sender syncs the element
    bool applied;
};

// Each failing case breaks one thing: the wrong sender, a body two floats short, four extra bytes,
// a NaN or infinite coordinate, or an unregistered id.
const IncomingCase kIncoming[] = {
    {"FromTheSyncer", 3, {5, 6, 7}, 0, true, true}, {"FromAnotherClient", 3, {5, 6, 7}, 0, false, false},
    {"ShortRecord", 3, {5, 6}, 0, true, false},     {"OversizedRecord", 3, {5, 6, 7}, 4, true, false},
    {"NotANumber", 3, {5, NAN, 7}, 0, true, false}, {"Infinite", 3, {INFINITY, 6, 7}, 0, true, false},
    {"UnknownId", 99, {5, 6, 7}, 0, true, false},
};

class IncomingSyncTest : public StreamingTest, public ::testing::WithParamInterface<IncomingCase>
{
};

TEST_P(IncomingSyncTest, AppliedWholeFromTheSyncerOnlyAndTheNextRecordStillRead)
{
    const IncomingCase& c = GetParam();
    CGTAClient* a = Join(0, {0, 0, 0});
    CGTAClient* b = Join(1, {0, 0, 0});
    CPositionedObject* target = Spawn(ELEMENT_OBJECT, {1, 1, 1});
    CPositionedObject* next = Spawn(ELEMENT_OBJECT, {2, 2, 2});
    // The target's syncer is a or b depending on the case; next is always synced by a.
    target->SetSyncer(c.fromSyncer ? a : b, true);
    next->SetSyncer(a, true);

    // Two records: the case's record, then one for next, which must be read whatever happened to
    // the first.
    Bytes payload{2, 0};
    // The size counts the 8 bytes of type and id, the body and any padding. For example, three
    // floats give 8 + 12 = 20.
    const size_t size = 8 + 4 * c.body.size() + c.extraBytes;
    payload.insert(payload.end(), {uint8_t(size), uint8_t(size >> 8)});
    AppendInt32(payload, ELEMENT_OBJECT);
    AppendInt32(payload, c.id);
    for (float value : c.body)
        AppendFloat(payload, value);
    payload.insert(payload.end(), c.extraBytes, 0);
    // The size of the second record, 20.
    payload.insert(payload.end(), {20, 0});
    AppendInt32(payload, ELEMENT_OBJECT);
    AppendInt32(payload, next->GetId());
    for (float value : {8.0f, 9.0f, 10.0f})
        AppendFloat(payload, value);

    Strong<Stream> stream = Strong<Stream>::Adopt(new CMemoryStream(payload.data(), payload.size()));
    // ProcessSync still returns true when the first record is refused; the next record is read
    // regardless.
    EXPECT_TRUE(m_Manager.ProcessSync(a, stream));
    EXPECT_EQ(target->m_Position, c.applied ? CVector3D(5, 6, 7) : CVector3D(1, 1, 1));
    // An applied record marks the element dirty for the other client, b.
    EXPECT_EQ(target->IsDirty(b), c.applied);
    EXPECT_EQ(next->m_Position, CVector3D(8, 9, 10));
}

INSTANTIATE_TEST_SUITE_P(Records, IncomingSyncTest, ::testing::ValuesIn(kIncoming),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StreamingTest, RecordSizeBelowEightOrBeyondTheMessageEndsIt)
{
    CGTAClient* a = Join(0, {0, 0, 0});
    CPositionedObject* target = Spawn(ELEMENT_OBJECT, {1, 1, 1});
    target->SetSyncer(a, true);
    // 7 is below the 8 bytes of type and id. 200 runs past the 20 bytes that follow the size in
    // this 24-byte message.
    for (uint8_t size : {uint8_t(7), uint8_t(200)})
    {
        Bytes payload{1, 0, size, 0};
        AppendInt32(payload, ELEMENT_OBJECT);
        AppendInt32(payload, target->GetId());
        for (float value : {5.0f, 6.0f, 7.0f})
            AppendFloat(payload, value);
        Strong<Stream> stream = Strong<Stream>::Adopt(new CMemoryStream(payload.data(), payload.size()));
        // Either size fails the whole message and leaves the target where it was.
        EXPECT_FALSE(m_Manager.ProcessSync(a, stream)) << int(size);
        EXPECT_EQ(target->m_Position, CVector3D(1, 1, 1));
    }
}

} // namespace
