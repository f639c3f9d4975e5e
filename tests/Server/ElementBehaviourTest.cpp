// Element behaviour inside the server: occupancy and its effect on streaming and sync, attached
// blips, colours, locks, and the element messages clients send.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "Engine/BinaryWriter.h"
#include "Engine/UnlimitedStream.h"
#include "Scripting/EventHandlers.h"
#include "Server/Elements/Blip.h"
#include "Server/Elements/Pickup.h"
#include "tests/Server/ElementFixture.h"

namespace
{
using namespace Tarnwell3D;
using Bytes = std::vector<uint8_t>;

// Named fixture so these tests form their own suite; every helper and the in-process server come
// from ElementFixture.
class ElementBehaviourTest : public ElementFixture
{
};

TEST_F(ElementBehaviourTest, EmptyVehicleIsCreatedButItsSyncNeverSent)
{
    // A joins first and both players stand at the origin, so the vehicle at x=5 is near both; the
    // test expects A, the first client, to become its syncer.
    CGTAClient* pA = JoinWithPlayer(0, {0, 0, 0});
    JoinWithPlayer(1, {0, 0, 0});
    CServerVehicle* pVehicle = static_cast<CServerVehicle*>(Spawn(ELEMENT_VEHICLE, {5, 0, 0}));
    Elements().UpdateStreaming();
    ASSERT_TRUE(pVehicle->IsCreatedFor(pA));
    ASSERT_EQ(pVehicle->GetSyncer(), pA);
    // Clearing the transport log here means only messages from the coming sync pass are read
    // below, not the creates sent while streaming.
    Clear();
    Elements().SendAllSync(PACKETPRIORITY_LOW, PACKETFLAG_NONE);
    // Each sync message starts with a 16-bit little-endian record count, so a first byte of 1
    // means one record: A's player. B's own player is not sent back to B, and the empty vehicle
    // adds nothing.
    for (const Bytes& Sync : Received(1, PACKET_SYNC))
        EXPECT_EQ(Sync[0], 1) << "only the other player's record"; // not the vehicle's

    // Entering needs both sides: the ped's entering state and the vehicle's seat occupant. Only
    // then is the vehicle counted as occupied for sync.
    CServerPed* pDriver = Player(pA);
    ASSERT_TRUE(pDriver->SetVehicleEnteringState(pVehicle, 0, VEHICLE_STATE_IN_VEHICLE));
    pVehicle->SetOccupant(0, pDriver);
    Clear();
    Elements().SendAllSync(PACKETPRIORITY_LOW, PACKETFLAG_NONE);
    ASSERT_EQ(Received(1, PACKET_SYNC).size(), 1u);
    EXPECT_EQ(Received(1, PACKET_SYNC)[0][0], 2); // the player and now the occupied vehicle
}

// The ped spawns at the vehicle's position. Only the vehicle's visibility is changed, so whether
// the ped is created follows from its seat, not from distance.
TEST_F(ElementBehaviourTest, PedInAVehicleExistsWhereTheVehicleDoes)
{
    CGTAClient* pA = JoinWithPlayer(0, {0, 0, 0});
    CServerVehicle* pVehicle = static_cast<CServerVehicle*>(Spawn(ELEMENT_VEHICLE, {5, 0, 0}));
    CServerPed* pPed = static_cast<CServerPed*>(Spawn(ELEMENT_PED, {5, 0, 0}));
    // Hiding the vehicle from A before seating the ped means the next streaming pass must also
    // keep the ped from A.
    pVehicle->SetExistsFor(pA, false);
    ASSERT_TRUE(pPed->SetVehicleEnteringState(pVehicle, 1, VEHICLE_STATE_IN_VEHICLE));
    Elements().UpdateStreaming();
    EXPECT_FALSE(pPed->IsCreatedFor(pA));
    // With the per-client restriction lifted, the next pass creates the vehicle and then its
    // passenger for A.
    pVehicle->ClearExistsFor();
    Elements().UpdateStreaming();
    EXPECT_TRUE(pVehicle->IsCreatedFor(pA));
    EXPECT_TRUE(pPed->IsCreatedFor(pA));
    // Delete message: record count 1 as two little-endian bytes, then the vehicle id as a 32-bit
    // little-endian value. Only the low byte is filled, so the id is taken to be below 256.
    m_Server.Send(0, PACKET_ELEMENT_DELETE, {1, 0, uint8_t(pVehicle->GetId()), 0, 0, 0});
    // A client's delete only removes the element for that client; the vehicle itself stays
    // registered.
    EXPECT_FALSE(pVehicle->IsCreatedFor(pA));
    // Hiding it again and streaming shows the passenger goes out with the vehicle, as well as
    // staying out when the vehicle is hidden first.
    pVehicle->SetExistsFor(pA, false);
    Elements().UpdateStreaming();
    EXPECT_FALSE(pPed->IsCreatedFor(pA));
}

// Seat 9 is refused by both the ped side and the vehicle side, and a failed enter leaves the ped
// with no vehicle id. An out-of-range seat lookup, such as 200, gives null rather than failing.
TEST_F(ElementBehaviourTest, SeatsBeyondEightAreRefused)
{
    CServerVehicle* pVehicle = static_cast<CServerVehicle*>(Spawn(ELEMENT_VEHICLE, {0, 0, 0}));
    CServerPed* pPed = static_cast<CServerPed*>(Spawn(ELEMENT_PED, {0, 0, 0}));
    EXPECT_FALSE(pPed->SetVehicleEnteringState(pVehicle, 9, VEHICLE_STATE_IN_VEHICLE));
    EXPECT_EQ(pPed->GetVehicleId(), INVALID_NETWORK_ID);
    EXPECT_FALSE(pVehicle->SetOccupant(9, pPed));
    EXPECT_EQ(pVehicle->GetOccupant(200), nullptr);
}

TEST_F(ElementBehaviourTest, BlipAttachedToAVehicleShowsTheVehiclePosition)
{
    // The vehicle at (10,20,30) and the blip at (1,1,1) have different positions, so the expected
    // bytes show which one the blip reports.
    CNetObject* pVehicle = Spawn(ELEMENT_VEHICLE, {10, 20, 30});
    CNetObject* pBlip = Spawn(ELEMENT_BLIP, {1, 1, 1});
    ASSERT_TRUE(pBlip->SetParent(pVehicle));
    CUnlimitedStream Sync;
    // Once parented, the blip's sync record is exactly one 3D vector holding the parent's
    // position; its own position is not written.
    ASSERT_TRUE(pBlip->WriteSyncPacket(&Sync));
    CUnlimitedStream Expected;
    CBinaryWriter(&Expected).WriteVector3D({10, 20, 30});
    EXPECT_EQ(Bytes(Sync.GetData(), Sync.GetData() + Sync.GetLength()),
              Bytes(Expected.GetData(), Expected.GetData() + Expected.GetLength()));
}

TEST_F(ElementBehaviourTest, ModelChangeRerollsColoursWithoutAMessage)
{
    CGTAClient* pA = JoinWithPlayer(0, {0, 0, 0});
    // Adds a single colour combination for model 9000 to the server's table before the vehicle
    // exists, so the re-roll on the model change has exactly one outcome: primary colour 9.
    m_Server.Server().GetVehicleColours().FindDefinitions(9000).push_back({false, {9, 8, 7, 6}});
    CServerVehicle* pVehicle = static_cast<CServerVehicle*>(Spawn(ELEMENT_VEHICLE, {1, 0, 0}));
    Elements().UpdateStreaming();
    ASSERT_TRUE(pVehicle->IsCreatedFor(pA));
    // Clearing after the vehicle is created for A isolates the messages caused by the model
    // change.
    Clear();
    pVehicle->SetModelIndex(9000);
    EXPECT_EQ(pVehicle->GetColours()[0], 9);
    // A model change sends one model message and no separate colour message, even though the
    // colours changed to 9.
    EXPECT_EQ(Received(0, PACKET_ELEMENT_MODEL).size(), 1u);
    EXPECT_TRUE(Received(0, PACKET_VEHICLE_COLOURS).empty());
    // Model 9999 has no combinations, so the roll is skipped with the logged warning and the
    // previous colour 9 remains.
    pVehicle->SetModelIndex(9999); // no combinations: warned, colours kept
    EXPECT_EQ(pVehicle->GetColours()[0], 9);
    EXPECT_NE(m_Capture.Text().find("Cannot randomise car colour 9999!"), std::string::npos);
}

// Half of rand()'s values have their top bit set, so doubling one in signed arithmetic would go
// negative and index before the list; every roll must land on one of the model's combinations,
// and every combination must be reachable.
TEST_F(ElementBehaviourTest, ColourRollsStayInsideTheModelsCombinations)
{
    // Taken by reference, so the assignment below replaces the model's combinations in the
    // server's own table.
    std::vector<CVehicleColours::tColourDefinition>& Definitions =
        m_Server.Server().GetVehicleColours().FindDefinitions(9000);
    // Primary colours 1, 2 and 3 mark the three combinations, so the first colour alone identifies
    // which one was rolled.
    Definitions = {{false, {1, 0, 0, 0}}, {false, {2, 0, 0, 0}}, {false, {3, 0, 0, 0}}};
    CServerVehicle* pVehicle = static_cast<CServerVehicle*>(Spawn(ELEMENT_VEHICLE, {1, 0, 0}));
    pVehicle->SetModelIndex(9000);
    std::set<int> Seen;
    // A fixed seed makes the 300 rolls the same on every run, so a failure can be reproduced.
    srand(12345);
    for (int Roll = 0; Roll < 300; ++Roll)
    {
        pVehicle->RandomiseColours();
        const int Colour = pVehicle->GetColours()[0];
        // Any value outside 1..3 means the roll indexed outside the model's list.
        ASSERT_TRUE(Colour >= 1 && Colour <= 3) << Colour;
        Seen.insert(Colour);
    }
    // All three primaries must appear in 300 rolls, so no combination is skipped by the roll.
    EXPECT_EQ(Seen.size(), 3u);
}

// A crowded world does not fit one message: its creates and syncs reach the client in several,
// none larger than the transport carries, and no record is lost on the way.
TEST_F(ElementBehaviourTest, CrowdedWorldArrivesInSeveralMessagesWithinTheLimit)
{
    // 14000 peds on a 100-wide grid with 0.1 spacing fill 140 rows, about 10 by 14 units near both
    // players, so every ped streams in for B.
    constexpr int kPeds = 14000;
    CGTAClient* pA = JoinWithPlayer(0, {0, 0, 0});
    JoinWithPlayer(1, {1, 0, 0});
    for (int i = 0; i < kPeds; ++i)
        Spawn(ELEMENT_PED, {static_cast<float>(i % 100) * 0.1f, static_cast<float>(i / 100) * 0.1f, 0})
            ->SetSyncer(pA, false);
    Clear();
    Elements().UpdateStreaming();
    Elements().SendAllSync(PACKETPRIORITY_LOW, PACKETFLAG_NONE);

    // Each message starts with its record count.
    auto CountRecords = [](const std::vector<Bytes>& Messages)
    {
        size_t Records = 0;
        for (const Bytes& Message : Messages)
        {
            // Received strips an 8-byte header from each message, so adding 8 gives the full size
            // that must fit the transport's limit.
            EXPECT_LE(Message.size() + 8, CNetSystem::kMaxMessageSize);
            // The record count is a 16-bit little-endian value in the first two bytes.
            Records += Message[0] | (Message[1] << 8);
        }
        return Records;
    };
    const std::vector<Bytes> Creates = Received(1, PACKET_ELEMENT_CREATE);
    const std::vector<Bytes> Syncs = Received(1, PACKET_SYNC);
    EXPECT_GT(Creates.size(), 1u);
    EXPECT_GT(Syncs.size(), 1u);
    // B is sent creates for its own player too, so 14000 peds plus 2 players.
    EXPECT_EQ(CountRecords(Creates), kPeds + 2u); // the peds and both players
    // Sync records go to B for everything except its own player: 14000 peds plus A's player.
    EXPECT_EQ(CountRecords(Syncs), kPeds + 1u);   // all but its own player
}

TEST_F(ElementBehaviourTest, LocksAndEngineSendOnlyChanges)
{
    CGTAClient* pA = JoinWithPlayer(0, {0, 0, 0});
    CServerVehicle* pVehicle = static_cast<CServerVehicle*>(Spawn(ELEMENT_VEHICLE, {1, 0, 0}));
    Elements().UpdateStreaming();
    ASSERT_TRUE(pVehicle->IsCreatedFor(pA));
    Clear();
    // Neither of these two calls sends anything, so, by this test's name, they match the vehicle's
    // current lock and engine state.
    pVehicle->SetDoorsLocked(1);
    pVehicle->SetEngine(false);
    EXPECT_TRUE(m_Server.Transport().m_Sent.empty());
    pVehicle->SetDoorsLocked(2);
    pVehicle->SetEngine(true);
    Bytes Locked;
    // Expected lock payload: the vehicle id as 32-bit little-endian, then the lock value byte.
    Put32(Locked, pVehicle->GetId());
    Locked.push_back(2);
    EXPECT_EQ(Received(0, PACKET_VEHICLE_LOCKED), std::vector<Bytes>{Locked});
    // Lock value 2 counts as locked.
    EXPECT_TRUE(pVehicle->AreDoorsLocked());
    EXPECT_EQ(Received(0, PACKET_VEHICLE_ENGINE).size(), 1u);
}

TEST_F(ElementBehaviourTest, DestroyedVehicleLetsItsPlayerOut)
{
    CGTAClient* pA = JoinWithPlayer(0, {0, 0, 0});
    CServerVehicle* pVehicle = static_cast<CServerVehicle*>(Spawn(ELEMENT_VEHICLE, {1, 0, 0}));
    CServerPed* pDriver = Player(pA);
    pDriver->SetVehicleEnteringState(pVehicle, 0, VEHICLE_STATE_IN_VEHICLE);
    pVehicle->SetOccupant(0, pDriver);
    // This ped belongs to no resource. Unlike the player, it does not survive its vehicle being
    // destroyed.
    CServerPed* pStray = static_cast<CServerPed*>(Spawn(ELEMENT_PED, {1, 0, 0})); // no resource
    pStray->SetVehicleEnteringState(pVehicle, 1, VEHICLE_STATE_IN_VEHICLE);
    pVehicle->SetOccupant(1, pStray);
    // The id is saved first because the stray's pointer cannot be used once the vehicle destroys
    // it.
    const int32_t StrayId = pStray->GetId();
    ASSERT_TRUE(Elements().DestroyObject(pVehicle));
    // The driver outlives the vehicle with no vehicle id and no entering state, so nothing points
    // at the destroyed vehicle.
    EXPECT_EQ(pDriver->GetVehicleId(), INVALID_NETWORK_ID);
    EXPECT_EQ(pDriver->GetVehicleEnteringState(), VEHICLE_STATE_NONE);
    EXPECT_EQ(Elements().FromId(StrayId), nullptr);
}

// A native handler that keeps its element from streaming in and counts its calls.
class CVetoHandler : public CEventHandler
{
public:
    // Binds to the element through the base class's source argument. The counter is owned by the
    // test and must outlive the handler.
    CVetoHandler(CBaseObject* pSource, int* pCalls) : CEventHandler(nullptr, pSource), m_pCalls(pCalls) {}
    void Execute(CEvent* pEvent, const char*, const CArguments&) override
    {
        ++*m_pCalls;
        // Assumes the stream-in event is cancellable. Preventing the default is what keeps the
        // element from being created for the client.
        static_cast<CCancellableEvent*>(pEvent)->PreventDefault();
    }

private:
    int* m_pCalls;
};

TEST_F(ElementBehaviourTest, ScriptsKeepABoundElementFromStreamingInUntilItIsDestroyed)
{
    CGTAClient* pA = JoinWithPlayer(0, {0, 0, 0});
    CNetObject* pVetoed = Spawn(ELEMENT_VEHICLE, {1, 0, 0});
    CNetObject* pOther = Spawn(ELEMENT_VEHICLE, {1, 0, 0});
    // The event type is found by name; the test stops at once if it is not registered.
    CEventType* pType = m_Server.Server().GetResourceMgr().GetEventHandlers().GetEventType("OnElementStreamIn");
    ASSERT_NE(pType, nullptr);
    int Calls = 0;
    // The handler is allocated here and handed to the event type, which keeps it until its source
    // element is destroyed.
    pType->AddHandler(new CVetoHandler(pVetoed, &Calls));
    Elements().UpdateStreaming();
    Elements().UpdateStreaming();
    EXPECT_FALSE(pVetoed->IsCreatedFor(pA));
    EXPECT_TRUE(pOther->IsCreatedFor(pA));
    // Two streaming passes, each with two walks that offer the element, give 4 calls. A vetoed
    // element is offered again on every pass rather than remembered as refused.
    EXPECT_EQ(Calls, 4); // tried again at every pass, by the vehicle walk and the full walk
    ASSERT_TRUE(Elements().DestroyObject(pVetoed));
    // Destroying the vetoed element removes the handler bound to it, leaving the type with none.
    EXPECT_EQ(pType->GetHandlerCount(), 0u); // what was bound to it went with it
}

// ---- Messages from clients -------------------------------------------------------------------

TEST_F(ElementBehaviourTest, SyncFromTheSyncerReachesTheOthersButNotItself)
{
    CGTAClient* pA = JoinWithPlayer(0, {0, 0, 0});
    JoinWithPlayer(1, {0, 0, 0});
    Elements().UpdateStreaming();
    CServerPlayer* pPlayer = Player(pA);
    // An unregistered player used only to produce a correctly formed sync body for position
    // (3,4,5).
    CServerPlayer Scratch(&Elements());
    Scratch.SetPosition({3, 4, 5});
    CUnlimitedStream Record;
    Scratch.WriteSyncPacket(&Record);
    // Sync payload: 16-bit record count 1, then for the record its 16-bit size (8 bytes of type
    // and id plus the body), its 32-bit type, its 32-bit id and the body.
    Bytes Payload{1, 0};
    const size_t Size = 8 + Record.GetLength();
    Payload.push_back(uint8_t(Size));
    Payload.push_back(uint8_t(Size >> 8));
    Put32(Payload, ELEMENT_PLAYER);
    Put32(Payload, pPlayer->GetId());
    Payload.insert(Payload.end(), Record.GetData(), Record.GetData() + Record.GetLength());
    m_Server.Send(0, PACKET_SYNC, Payload);
    CVector3D Position;
    pPlayer->GetPosition(Position);
    // The server applies a record from the element's syncer to its own copy of the element.
    EXPECT_EQ(Position, CVector3D(3, 4, 5));

    Clear();
    Elements().SendAllSync(PACKETPRIORITY_LOW, PACKETFLAG_NONE);
    const auto ToB = Received(1, PACKET_SYNC);
    ASSERT_EQ(ToB.size(), 1u);
    // The stored record is passed on to B unchanged, byte for byte.
    EXPECT_EQ(ToB[0], Payload); // bit-exact
    // Any sync A gets has the same size as this one-record payload, so it can only carry B's
    // player, never an echo of A's.
    for (const Bytes& ToA : Received(0, PACKET_SYNC))
        EXPECT_EQ(ToA.size(), Payload.size()) << "only B's player goes back to A";

    // B is not the syncer of A's player, so its copy of the same record is ignored and the
    // position stays unchanged.
    m_Server.Send(1, PACKET_SYNC, Payload); // B does not sync A's player
    pPlayer->GetPosition(Position);
    EXPECT_EQ(Position, CVector3D(3, 4, 5));
}

TEST_F(ElementBehaviourTest, ElementDeleteFromAClient)
{
    CGTAClient* pA = JoinWithPlayer(0, {0, 0, 0});
    CGTAClient* pB = JoinWithPlayer(1, {0, 0, 0});
    CNetObject* pShared = Spawn(ELEMENT_OBJECT, {1, 0, 0});
    CNetObject* pTransient = Spawn(ELEMENT_OBJECT, {1, 0, 0});
    // Transient and hidden from B, so A is the only client that holds this object.
    pTransient->SetFlag(NETOBJECT_TRANSIENT, true);
    pTransient->SetExistsFor(pB, false);
    Elements().UpdateStreaming();
    const int32_t SharedId = pShared->GetId();
    const int32_t TransientId = pTransient->GetId();
    const int32_t OtherPlayer = pB->GetPlayerId();

    // A deletes three ids at once: a shared object, the transient object and B's player.
    Bytes Message{3, 0};
    Put32(Message, SharedId);
    Put32(Message, TransientId);
    Put32(Message, OtherPlayer);
    m_Server.Send(0, PACKET_ELEMENT_DELETE, Message);
    // The shared object is only streamed out for A; it still exists and B keeps it.
    ASSERT_NE(Elements().FromId(SharedId), nullptr); // only gone for A
    EXPECT_FALSE(pShared->IsCreatedFor(pA));
    EXPECT_TRUE(pShared->IsCreatedFor(pB));
    // When the client holding the transient object deletes it, the element itself is destroyed.
    EXPECT_EQ(Elements().FromId(TransientId), nullptr);
    EXPECT_NE(Elements().FromId(OtherPlayer), nullptr); // another client's player survives

    // A client deleting its own player removes the player element, even when that delete also
    // names another id.
    Bytes OwnPlayer{2, 0};
    Put32(OwnPlayer, pA->GetPlayerId());
    Put32(OwnPlayer, SharedId);
    m_Server.Send(0, PACKET_ELEMENT_DELETE, OwnPlayer);
    EXPECT_EQ(Player(pA), nullptr);
}

TEST_F(ElementBehaviourTest, SyncerRequestNeedsTheElementAndNoForcedSyncer)
{
    CGTAClient* pA = JoinWithPlayer(0, {0, 0, 0});
    CGTAClient* pB = JoinWithPlayer(1, {0, 0, 0});
    CNetObject* pObject = Spawn(ELEMENT_VEHICLE, {1, 0, 0});
    Bytes Request;
    Put32(Request, pObject->GetId());
    // B does not have the vehicle yet, so its request is refused and the vehicle still has no
    // syncer.
    m_Server.Send(1, PACKET_REQUEST_SYNCER, Request); // not created for B yet
    EXPECT_EQ(pObject->GetSyncer(), nullptr);
    Elements().UpdateStreaming();
    ASSERT_EQ(pObject->GetSyncer(), pA);
    // Once A is forced as syncer, B's request cannot take the vehicle over.
    pObject->SetSyncer(pA, true);
    m_Server.Send(1, PACKET_REQUEST_SYNCER, Request);
    EXPECT_EQ(pObject->GetSyncer(), pA);
    // With the force removed, the same request succeeds and B becomes the syncer.
    pObject->SetSyncer(pA, false);
    m_Server.Send(1, PACKET_REQUEST_SYNCER, Request);
    EXPECT_EQ(pObject->GetSyncer(), pB);
}

// One parameterised case: the packet id, the bytes around the sender's player id, and whether B
// must receive the message.
struct RelayCase
{
    const char* name;
    uint32_t id;
    Bytes before; // bytes before the ped id
    Bytes after;  // bytes after the ped id
    bool relayed;
};

// The float's raw bytes, in the machine's own byte order, as they would appear on the wire.
Bytes FloatBytes(float Value)
{
    Bytes Out(4);
    memcpy(Out.data(), &Value, 4);
    return Out;
}

Bytes Concat(std::initializer_list<Bytes> Parts)
{
    Bytes Out;
    for (const Bytes& Part : Parts)
        Out.insert(Out.end(), Part.begin(), Part.end());
    return Out;
}

// FallShort has 5 trailing bytes instead of 9 and is dropped. Of the kind-1 RelayE values tried,
// only 2.0 passes: 0, 2.5 and NaN are refused. Kind 2 with 24 zero bytes and a float is relayed,
// and kind 3 is refused.
const RelayCase kRelays[] = {
    {"Fall", PACKET_PED_FALL, {}, {1, 0, 0, 0, 2, 0, 0, 0, 0xFF}, true},
    {"FallShort", PACKET_PED_FALL, {}, {1, 0, 0, 0, 2}, false},
    {"Jump", PACKET_PED_JUMP, {}, {}, true},
    {"Crouch", PACKET_PED_CROUCH, {}, {}, true},
    {"Uncrouch", PACKET_PED_UNCROUCH, {}, {}, true},
    {"RelayA", PACKET_PED_RELAY_A, {}, {7, 1, 2, 3, 4, 5, 6, 7, 8}, true},
    {"RelayB", PACKET_PED_RELAY_B, {}, {3}, true},
    {"RelayD", PACKET_PED_RELAY_D, {}, {1, 2, 3, 4}, true},
    {"RelayF", PACKET_PED_RELAY_F, {}, {}, true},
    {"RelayEKindOneTwo", PACKET_PED_RELAY_E, {1}, FloatBytes(2.0f), true},
    {"RelayEKindOneZero", PACKET_PED_RELAY_E, {1}, FloatBytes(0.0f), false},
    {"RelayEKindOneTooLarge", PACKET_PED_RELAY_E, {1}, FloatBytes(2.5f), false},
    {"RelayEKindOneNotANumber", PACKET_PED_RELAY_E, {1}, FloatBytes(NAN), false},
    {"RelayEKindTwo", PACKET_PED_RELAY_E, {2}, Concat({Bytes(24, 0), FloatBytes(1.0f)}), true},
    {"RelayEKindThree", PACKET_PED_RELAY_E, {3}, FloatBytes(1.0f), false},
};

class PedRelayTest : public ElementFixture, public testing::WithParamInterface<RelayCase>
{
};

TEST_P(PedRelayTest, RelayedToTheOthersOnlyFromTheSyncer)
{
    const RelayCase& c = GetParam();
    CGTAClient* pA = JoinWithPlayer(0, {0, 0, 0});
    JoinWithPlayer(1, {0, 0, 0});
    // The message is the case's leading bytes, then A's player id, then its trailing bytes.
    Bytes Message = c.before;
    Put32(Message, pA->GetPlayerId());
    Message.insert(Message.end(), c.after.begin(), c.after.end());
    Clear();
    m_Server.Send(0, c.id, Message);
    EXPECT_EQ(Received(1, c.id), c.relayed ? std::vector<Bytes>{Message} : std::vector<Bytes>{});
    // The sender is never sent its own relay back.
    EXPECT_TRUE(Received(0, c.id).empty());
    Clear();
    // B is not the syncer of A's player, so its copy of the message goes nowhere.
    m_Server.Send(1, c.id, Message); // B does not sync A's player
    EXPECT_TRUE(Received(0, c.id).empty());
}

// Each case's name becomes its test name suffix.
INSTANTIATE_TEST_SUITE_P(Messages, PedRelayTest, testing::ValuesIn(kRelays),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ElementBehaviourTest, SirenRelaysOnlyChanges)
{
    CGTAClient* pA = JoinWithPlayer(0, {0, 0, 0});
    JoinWithPlayer(1, {0, 0, 0});
    CServerVehicle* pVehicle = static_cast<CServerVehicle*>(Spawn(ELEMENT_VEHICLE, {1, 0, 0}));
    Elements().UpdateStreaming();
    ASSERT_EQ(pVehicle->GetSyncer(), pA);
    // Siren payload: the vehicle id as 32-bit little-endian, then the siren state byte.
    Bytes Off;
    Put32(Off, pVehicle->GetId());
    Off.push_back(0);
    Bytes On = Off;
    On.back() = 1;
    Clear();
    // The siren starts off, so an "off" message changes nothing and sends nothing.
    m_Server.Send(0, PACKET_VEHICLE_SIREN, Off);
    EXPECT_TRUE(m_Server.Transport().m_Sent.empty());
    m_Server.Send(0, PACKET_VEHICLE_SIREN, On);
    EXPECT_EQ(Received(1, PACKET_VEHICLE_SIREN), std::vector<Bytes>{On});
    // The change goes to every client that has the vehicle, the sender included.
    EXPECT_EQ(Received(0, PACKET_VEHICLE_SIREN), std::vector<Bytes>{On}); // where created, sender included
    EXPECT_TRUE(pVehicle->GetSiren());
}

TEST_F(ElementBehaviourTest, EnteringAVehicleHandsItToThePedSyncer)
{
    CGTAClient* pA = JoinWithPlayer(0, {0, 0, 0});
    CGTAClient* pB = JoinWithPlayer(1, {0, 0, 0});
    CNetObject* pVehicle = Spawn(ELEMENT_VEHICLE, {1, 0, 0});
    Elements().UpdateStreaming();
    ASSERT_EQ(pVehicle->GetSyncer(), pA);
    // Enter payload: B's player id, the byte 3, then the vehicle id.
    Bytes Enter;
    Put32(Enter, pB->GetPlayerId());
    Enter.push_back(3);
    Put32(Enter, pVehicle->GetId());
    Clear();
    m_Server.Send(1, PACKET_PED_ENTER_EXIT_VEHICLE, Enter);
    // B's player entering hands the vehicle's sync from A to B.
    EXPECT_EQ(pVehicle->GetSyncer(), pB);
    EXPECT_EQ(Received(0, PACKET_PED_ENTER_EXIT_VEHICLE), std::vector<Bytes>{Enter});
    // A is not the syncer of B's player, so its copy of the message neither moves the vehicle's
    // sync nor is relayed.
    m_Server.Send(0, PACKET_PED_ENTER_EXIT_VEHICLE, Enter); // A does not sync B's player
    EXPECT_EQ(pVehicle->GetSyncer(), pB);
}

TEST_F(ElementBehaviourTest, DepartureReleasesTheClientsElements)
{
    CGTAClient* pA = JoinWithPlayer(0, {0, 0, 0});
    CGTAClient* pB = JoinWithPlayer(1, {0, 0, 0});
    CNetObject* pVehicle = Spawn(ELEMENT_VEHICLE, {1, 0, 0});
    Elements().UpdateStreaming();
    ASSERT_EQ(pVehicle->GetSyncer(), pA);
    const int32_t PlayerId = pA->GetPlayerId();
    Clear();
    m_Server.Disconnect(0, 6);
    EXPECT_EQ(Elements().FromId(PlayerId), nullptr);
    // The leaving client's sync is dropped at once; a new syncer is chosen only on the next
    // streaming pass, as the next check shows.
    EXPECT_EQ(pVehicle->GetSyncer(), nullptr);
    Elements().UpdateStreaming();
    EXPECT_EQ(pVehicle->GetSyncer(), pB);
    Bytes Delete{1, 0};
    Put32(Delete, PlayerId);
    bool bDeleteBroadcast = false;
    // Looks for a message to all clients (null peer) deleting just the departed player: count 1
    // and its id.
    for (const auto& Sent : m_Server.Transport().m_Sent)
        bDeleteBroadcast |= Sent.peer == nullptr && Sent.Id() == PACKET_ELEMENT_DELETE &&
                            Bytes(Sent.bytes.begin() + 8, Sent.bytes.end()) == Delete;
    EXPECT_TRUE(bDeleteBroadcast);
}

} // namespace
