// Vehicles and peds a client's own game created, handed to an in-process server: accepted as
// transient elements synced by their sender, or refused (the setting off, a free spot taken, a
// position that is not finite, a parent that does not exist, the per-client limit reached).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Engine/UnlimitedStream.h"
#include "Server/Elements/Entity.h"
#include "tests/Engine/LogCapture.h"
#include "tests/Server/InProcessServer.h"
#include "tools/ProtocolClient/WorldMessages.h"

namespace
{
using namespace Tarnwell3D;

// Matches the <game>gta:sa</game> that Start puts in every configuration.
constexpr uint8_t kGame = 3;              // gta:sa
constexpr float kMarker = 12345.5f;       // an x coordinate the tests find in a record to replace
// The reference and the token are echoed in every answer, accepted or refused, and Outcome checks
// both.
constexpr int32_t kReference = 0x1234567; // the client's own reference, echoed
constexpr uint64_t kToken = 0x0102030405060708ull;

// A description of an entity the client claims its game created; Records turns it into the bytes
// the server reads.
struct tEntity
{
    int32_t m_Type = ELEMENT_VEHICLE;
    CVector3D m_Position{kMarker, 0, 0};
    uint8_t m_CreationFlags = 0;
    int32_t m_ParentId = INVALID_NETWORK_ID;
    const char* m_pszName = "";
    bool m_bNaNPosition = false;
    bool m_bCut = false; // the sync record is cut short
};

class ClientEntitiesTest : public testing::Test
{
protected:
    // Ann is admitted on peer 0 and Bob on peer 1, and both report that they joined the game; the
    // results of Admit are not checked.
    void Start(const std::string& Settings)
    {
        ASSERT_TRUE(m_Server.Start("<bindip>127.0.0.1</bindip><game>gta:sa</game>" + Settings)) << m_Log.Text();
        for (int Number : {0, 1})
        {
            m_Server.Admit(Number, Number == 0 ? "Ann" : "Bob", kGame);
            m_Server.Send(Number, PACKET_JOINED_GAME, {});
        }
    }
    CGTAServerManager& Elements() { return m_Server.Server().GetElements(); }

    // The create and sync records of the entity, as the server itself writes them.
    std::vector<uint8_t> Records(const tEntity& Entity)
    {
        // The model element comes from the server's own manager, so its create and sync records
        // have exactly the layout the server parses.
        Strong<CNetObject> pModel = Strong<CNetObject>::Adopt(Elements().Create(Entity.m_Type));
        CServerEntity* pEntity = static_cast<CServerEntity*>(pModel.Get());
        pEntity->SetPosition(Entity.m_Position);
        pEntity->SetCreationFlags(Entity.m_CreationFlags);
        pEntity->SetName(Entity.m_pszName);
        CUnlimitedStream Stream;
        EXPECT_TRUE(pEntity->WriteCreatePacket(&Stream) && pEntity->WriteSyncPacket(&Stream));
        std::vector<uint8_t> Bytes(Stream.GetData(), Stream.GetData() + Stream.GetLength());
        // The record names its parent by the id of one it has; any other id goes in by hand, after
        // the syncer.
        memcpy(&Bytes[4], &Entity.m_ParentId, 4);
        // Every four-byte window that equals kMarker is replaced, stepping one byte at a time, so
        // each copy of the x coordinate is caught whatever its alignment.
        if (Entity.m_bNaNPosition)
        {
            const float NaN = std::nanf("");
            for (size_t At = 0; At + 4 <= Bytes.size(); ++At)
                if (memcmp(&Bytes[At], &kMarker, 4) == 0)
                    memcpy(&Bytes[At], &NaN, 4);
        }
        // Dropping three bytes leaves the last field of the sync record incomplete.
        if (Entity.m_bCut)
            Bytes.resize(Bytes.size() - 3);
        return Bytes;
    }
    void SendEntity(int Number, const tEntity& Entity)
    {
        // The protocol client's encoder builds the full message; its first eight bytes, the
        // header, are removed because Send takes only the payload.
        const ProtoClient::Bytes Framed =
            ProtoClient::EncodeLocalEntity(Entity.m_Type == ELEMENT_PED ? PACKET_LOCAL_PED : PACKET_LOCAL_VEHICLE,
                                           kReference, kToken, Records(Entity));
        m_Server.Send(Number, Entity.m_Type == ELEMENT_PED ? PACKET_LOCAL_PED : PACKET_LOCAL_VEHICLE,
                      std::vector<uint8_t>(Framed.begin() + 8, Framed.end()));
    }
    // The answers sent to the peer since the last call.
    std::vector<ProtoClient::tLocalResult> Results(int Number)
    {
        std::vector<ProtoClient::tLocalResult> Found;
        for (const auto& Sent : m_Server.Transport().m_Sent)
            if (Sent.Id() == PACKET_LOCAL_RESULT && Sent.peer == m_Server.Peer(Number))
            {
                ProtoClient::tLocalResult Result;
                EXPECT_TRUE(ProtoClient::DecodeLocalResult(ProtoClient::Bytes(Sent.bytes.begin() + 8, Sent.bytes.end()),
                                                           Result));
                Found.push_back(Result);
            }
        // The whole log is cleared, including messages for other peers, so a later call for
        // another peer sees only what came after this one.
        m_Server.Transport().m_Sent.clear();
        return Found;
    }
    // Registers an element the way a script would, naming it only after registration, and returns
    // it for identity comparisons.
    CNetObject* Place(int32_t Type, const CVector3D& Position, const char* pszName = nullptr)
    {
        Strong<CNetObject> pElement = Strong<CNetObject>::Adopt(Elements().Create(Type));
        pElement->SetPosition(Position);
        EXPECT_TRUE(Elements().RegisterNetObject(pElement));
        if (pszName != nullptr)
            pElement->SetName(pszName);
        return pElement;
    }

    CLogCapture m_Log;
    CInProcessServer m_Server;
};

enum eOutcome
{
    // Answered with a new id that resolves to an element synced by the sender.
    ACCEPTED,
    REFUSED, // answered with -1
    IGNORED, // no answer, no element
};

struct EntityCase
{
    const char* m_pszName;
    const char* m_pszSettings;
    tEntity m_Entity;
    bool m_bBlocker; // a ped stands 5 units away
    eOutcome m_Expected;
};

const char* const kOn = "<synclocalentities>true</synclocalentities>";

// Bit 1 of the flags asks for a free spot: flags 1 and 3 are refused beside the blocker, flag 2 is
// accepted, and peds ignore the bit.
tEntity Vehicle(uint8_t Flags = 0)
{
    tEntity Entity;
    Entity.m_CreationFlags = Flags;
    return Entity;
}

tEntity Ped()
{
    tEntity Entity;
    Entity.m_Type = ELEMENT_PED;
    return Entity;
}

// Copies the base entity and applies a captureless lambda, which converts to the function pointer
// taken here.
tEntity With(tEntity Entity, void (*Change)(tEntity&))
{
    Change(Entity);
    return Entity;
}

// With the setting off, nothing is answered at all; every other refusal is answered with -1 and
// adds no element.
const EntityCase kEntityCases[] = {
    {"VehicleAccepted", kOn, Vehicle(), false, ACCEPTED},
    {"PedAccepted", kOn, Ped(), false, ACCEPTED},
    {"OffByDefault", "", Vehicle(), false, IGNORED},
    {"PedOffByDefault", "", Ped(), false, IGNORED},
    {"FreeSpotTaken", kOn, Vehicle(1), true, REFUSED},
    {"FreeSpotTakenFlagsThree", kOn, Vehicle(3), true, REFUSED},
    {"AnySpotWillDo", kOn, Vehicle(2), true, ACCEPTED},
    {"FreeSpotFree", kOn, Vehicle(1), false, ACCEPTED},
    {"PedIgnoresTheSpot", kOn, With(Ped(), [](tEntity& E) { E.m_CreationFlags = 1; }), true, ACCEPTED},
    {"NaNPositionRefused", kOn, With(Vehicle(), [](tEntity& E) { E.m_bNaNPosition = true; }), false, REFUSED},
    {"NaNPedRefused", kOn, With(Ped(), [](tEntity& E) { E.m_bNaNPosition = true; }), false, REFUSED},
    {"CutRecordRefused", kOn, With(Vehicle(), [](tEntity& E) { E.m_bCut = true; }), false, REFUSED},
    {"MissingParentRefused", kOn, With(Vehicle(), [](tEntity& E) { E.m_ParentId = 77; }), false, REFUSED},
    {"ZeroLimitRefusesAll", "<synclocalentities>true</synclocalentities><maxlocalentities>0</maxlocalentities>",
     Vehicle(), false, REFUSED},
};

class ClientEntityCaseTest : public ClientEntitiesTest, public testing::WithParamInterface<EntityCase>
{
};

TEST_P(ClientEntityCaseTest, Outcome)
{
    const EntityCase& Case = GetParam();
    Start(Case.m_pszSettings);
    // The ped at x + 5 is close enough to make a free-spot vehicle count as blocked.
    if (Case.m_bBlocker)
        Place(ELEMENT_PED, {kMarker + 5.0f, 0, 0});
    const size_t Before = Elements().GetCount();
    // Clears the messages left over from admission, so only the answer to this entity is
    // collected.
    Results(0);
    SendEntity(0, Case.m_Entity);
    const std::vector<ProtoClient::tLocalResult> Got = Results(0);
    if (Case.m_Expected == IGNORED)
    {
        EXPECT_TRUE(Got.empty());
        EXPECT_EQ(Elements().GetCount(), Before);
        return;
    }
    ASSERT_EQ(Got.size(), 1u);
    // Type, reference and token are echoed in both the accepted and the refused answer.
    EXPECT_EQ(Got[0].type, Case.m_Entity.m_Type);
    EXPECT_EQ(Got[0].reference, kReference);
    EXPECT_EQ(Got[0].token, kToken);
    if (Case.m_Expected == REFUSED)
    {
        EXPECT_EQ(Got[0].id, -1);
        EXPECT_EQ(Elements().GetCount(), Before);
        return;
    }
    // An accepted entity is synced by Ann, marked transient, kept for its syncer, and stores the
    // client's reference as its creator index.
    CNetObject* pElement = Elements().FromId(Got[0].id);
    ASSERT_NE(pElement, nullptr);
    EXPECT_EQ(pElement->GetSyncer(), m_Server.Client(0));
    EXPECT_TRUE(pElement->HasFlag(NETOBJECT_TRANSIENT));
    EXPECT_TRUE(pElement->HasFlag(NETOBJECT_ALWAYS_EXIST_FOR_SYNCER));
    EXPECT_EQ(static_cast<CServerEntity*>(pElement)->GetCreatorIndex(), kReference);
}

INSTANTIATE_TEST_SUITE_P(ClientEntities, ClientEntityCaseTest, testing::ValuesIn(kEntityCases),
                         [](const testing::TestParamInfo<EntityCase>& Info) { return Info.param.m_pszName; });

TEST_F(ClientEntitiesTest, OtherClientsInRangeReceiveTheElement)
{
    Start(kOn);
    // Bob is given the player element from slot 0 so the streaming pass has a position for him
    // close to the marker.
    Place(ELEMENT_PLAYER, {kMarker, 1, 0}); // Bob needs a player to stream by distance
    m_Server.Client(1)->SetPlayerId(Elements().GetSlot(0)->GetId());
    SendEntity(0, Ped());
    const std::vector<ProtoClient::tLocalResult> Got = Results(0);
    ASSERT_EQ(Got.size(), 1u);
    ASSERT_NE(Got[0].id, -1);
    // Results(0) cleared the log, so any create message found for Bob comes from this streaming
    // pass.
    Elements().UpdateStreaming();
    bool bCreatedForBob = false;
    for (const auto& Sent : m_Server.Transport().m_Sent)
        bCreatedForBob |= Sent.Id() == PACKET_ELEMENT_CREATE && Sent.peer == m_Server.Peer(1);
    EXPECT_TRUE(bCreatedForBob);
    EXPECT_TRUE(Elements().FromId(Got[0].id)->IsCreatedFor(m_Server.Client(1)));
}

TEST_F(ClientEntitiesTest, CreatorDeletingItDestroysItForEverybody)
{
    Start(kOn);
    SendEntity(0, Vehicle());
    const std::vector<ProtoClient::tLocalResult> Got = Results(0);
    ASSERT_EQ(Got.size(), 1u);
    const int32_t Id = Got[0].id;
    // The id goes in little-endian after the two leading bytes; after the creator's delete, no one
    // can resolve the id.
    m_Server.Send(0, PACKET_ELEMENT_DELETE,
                  {1, 0, uint8_t(Id), uint8_t(Id >> 8), uint8_t(Id >> 16), uint8_t(Id >> 24)});
    EXPECT_EQ(Elements().FromId(Id), nullptr);
}

TEST_F(ClientEntitiesTest, LimitCountsLiveElementsPerClient)
{
    // With a limit of 2, three entities are sent before a single Results call collects all three
    // answers in order.
    Start("<synclocalentities>true</synclocalentities><maxlocalentities>2</maxlocalentities>");
    std::vector<int32_t> Ids;
    for (int Time = 0; Time < 3; ++Time)
        SendEntity(0, Ped());
    for (const auto& Result : Results(0))
        Ids.push_back(Result.id);
    ASSERT_EQ(Ids.size(), 3u);
    EXPECT_NE(Ids[0], -1);
    EXPECT_NE(Ids[1], -1);
    EXPECT_EQ(Ids[2], -1) << "the third is over the limit";
    // Bob's entities are counted apart from Ann's, so his request still gets an answer.
    SendEntity(1, Ped());
    ASSERT_EQ(Results(1).size(), 1u);
    EXPECT_NE(Elements().GetCount(), 0u);
    // Destroying one of Ann's live elements brings her below the limit again, so her next entity
    // is accepted.
    Elements().DestroyObject(Elements().FromId(Ids[0]));
    SendEntity(0, Ped());
    const std::vector<ProtoClient::tLocalResult> After = Results(0);
    ASSERT_EQ(After.size(), 1u);
    EXPECT_NE(After[0].id, -1) << "a destroyed one makes room";
}

// A client entity that asks for a script element's name is accepted without a name, and lookups by
// name still find the script's vehicle.
TEST_F(ClientEntitiesTest, NameOfAScriptElementIsNotTakenOver)
{
    Start(kOn);
    CNetObject* pBank = Place(ELEMENT_VEHICLE, {0, 500, 0}, "bank");
    tEntity Entity = Vehicle();
    Entity.m_pszName = "bank";
    SendEntity(0, Entity);
    const std::vector<ProtoClient::tLocalResult> Got = Results(0);
    ASSERT_EQ(Got.size(), 1u);
    ASSERT_NE(Got[0].id, -1);
    EXPECT_EQ(Elements().FromName("bank"), pBank);
    EXPECT_EQ(Elements().FromId(Got[0].id)->GetName(), nullptr);
}

// A refused record must not leave its name registered.
TEST_F(ClientEntitiesTest, RefusedRecordLeavesNoNameBehind)
{
    Start(kOn);
    tEntity Entity = Vehicle();
    Entity.m_pszName = "ghost";
    Entity.m_bNaNPosition = true;
    SendEntity(0, Entity);
    ASSERT_EQ(Results(0).size(), 1u);
    EXPECT_EQ(Elements().FromName("ghost"), nullptr);
}
} // namespace
