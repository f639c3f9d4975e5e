// What a net object stores, refuses and tells the clients that have it, byte for byte.
#include <gtest/gtest.h>

#include "Engine/ArgumentMap.h"
#include "Engine/MemoryStream.h"
#include "Network/PacketIds.h"
#include "tests/Multiplayer/ObjectFixture.h"

namespace
{
using namespace Tarnwell3D;

class NetObjectTest : public ObjectFixture
{
protected:
    // An element created for client 1 (slot 1), with id 1... the players take the first ids.
    void SetUp() override
    {
        m_pClient = AddClient(1, "A");
        m_pClient->SetJoined(true);
        // 0x0930 is also the flag value a fresh object starts with, as
        // FreshObjectHasTheDefaultFlagsAndExistsEverywhere checks.
        m_pObject = Spawn(ELEMENT_OBJECT, {0, 0, 0}, 0x0930);
        // Marked as created for the client, so the element's messages go to that client's peer.
        m_pObject->SetCreatedFor(m_pClient, true);
        // Drops the setup's sends, so each test sees only its own.
        Sent().clear();
    }

    CGTAClient* m_pClient = nullptr;
    CPositionedObject* m_pObject = nullptr;
};

TEST_F(NetObjectTest, FreshObjectHasTheDefaultFlagsAndExistsEverywhere)
{
    // A bare object that is never registered with the manager.
    CNetObject fresh(&m_Manager, ELEMENT_ELEMENT);
    EXPECT_EQ(fresh.GetFlags(), 0x0930);
    EXPECT_TRUE(fresh.IsLocal());
    // The object may exist for the client but has not been created there; the two states are
    // tracked apart.
    EXPECT_TRUE(fresh.ExistsFor(m_pClient));
    EXPECT_FALSE(fresh.IsCreatedFor(m_pClient));
    // -1 means no machine has the object created.
    EXPECT_EQ(fresh.GetLowestMachineCreatedFor(), -1);
    EXPECT_EQ(fresh.GetStreamInDistance(), 0.0f);
    // The stream-out distance defaults to infinity, while the stream-in distance defaults to 0.
    EXPECT_TRUE(std::isinf(fresh.GetStreamOutDistance()));
}

struct MessageCase
{
    const char* name;
    // Takes the element and the fixture's client, so a case can change the syncer or the creation
    // state.
    void (*operation)(CNetObject* object, CNetMachine* client);
    uint32_t id;
    std::vector<unsigned char> payload; // the element's id is 1
};

// Each case runs one setter on the element and names the message id the client must receive
// exactly once.
const MessageCase kMessageCases[] = {
    {"Syncer",
     [](CNetObject* o, CNetMachine* c) { o->SetSyncer(c, false); },
     PACKET_ELEMENT_SYNCER,
     {1, 0, 1, 0, 0, 0, 1, 0, 0, 0}},
    {"SyncerCleared",
     [](CNetObject* o, CNetMachine* c)
     {
         o->SetCreatedFor(c, false); // the client hears only of the change back
         o->SetSyncer(c, false);
         o->SetCreatedFor(c, true);
         o->SetSyncer(nullptr, false);
     },
     PACKET_ELEMENT_SYNCER,
     {1, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
    {"Dimension",
     [](CNetObject* o, CNetMachine*) { o->SetDimension(5); },
     PACKET_ELEMENT_DIMENSION,
     {1, 0, 1, 0, 0, 0, 5, 0, 0, 0}},
    {"Name",
     [](CNetObject* o, CNetMachine*) { o->SetName("ab"); },
     PACKET_ELEMENT_NAME,
     {1, 0, 1, 0, 0, 0, 2, 'a', 'b'}},
    {"NameCleared",
     [](CNetObject* o, CNetMachine*) { o->SetName(nullptr); },
     PACKET_ELEMENT_NAME,
     {1, 0, 1, 0, 0, 0, 0}},
    {"Data",
     [](CNetObject* o, CNetMachine*)
     {
         CArgumentInteger value(7);
         // true sends the value to clients. DataRemoved stores with false instead, so the removal
         // is the only message it sends.
         o->SetData("k", &value, true);
     },
     PACKET_ELEMENT_DATA,
     {1, 0, 1, 0, 0, 0, 1, 0, 1, 'k', 4, 7, 0, 0, 0}},
    {"DataRemoved",
     [](CNetObject* o, CNetMachine*)
     {
         CArgumentInteger value(7);
         // Stored without sending, so the single PACKET_ELEMENT_DATA seen is the removal.
         o->SetData("k", &value, false);
         o->RemoveData("k");
     },
     PACKET_ELEMENT_DATA,
     {1, 0, 1, 0, 0, 0, 1, 0, 1, 'k', 0}},
    {"DataCleared", [](CNetObject* o, CNetMachine*) { o->ClearData(); }, PACKET_ELEMENT_DATA_CLEAR, {1, 0, 1, 0, 0, 0}},
};

class NetObjectMessageTest : public NetObjectTest, public ::testing::WithParamInterface<MessageCase>
{
};

TEST_P(NetObjectMessageTest, ReachesTheClientThatHasTheElementOnce)
{
    const MessageCase& c = GetParam();
    // Every expected payload in the table assumes the element's id is 1.
    ASSERT_EQ(m_pObject->GetId(), 1);
    c.operation(m_pObject, m_pClient);
    // Only messages addressed to peer 1 count here; a broadcast would not appear.
    const auto payloads = PayloadsTo(1, c.id);
    ASSERT_EQ(payloads.size(), 1u);
    EXPECT_EQ(payloads[0], c.payload);
}

TEST_P(NetObjectMessageTest, NothingForAClientWithoutTheElement)
{
    // A joined client in slot 2 for which the element was never created.
    CGTAClient* other = AddClient(2, "B");
    other->SetJoined(true);
    GetParam().operation(m_pObject, m_pClient);
    // Broadcasts are included, so a message sent to everyone would also fail this test.
    EXPECT_TRUE(IdsSentTo(2, true).empty());
}

INSTANTIATE_TEST_SUITE_P(Messages, NetObjectMessageTest, ::testing::ValuesIn(kMessageCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NetObjectTest, RepeatedDimensionParentAndSyncerSendOneMessageEach)
{
    CPositionedObject* parent = Spawn(ELEMENT_VEHICLE, {0, 0, 0});
    // Each setter runs twice with the same value; the second call must send nothing.
    for (int i = 0; i < 2; ++i)
    {
        m_pObject->SetDimension(3);
        m_pObject->SetSyncer(m_pClient, false);
        m_pObject->SetParent(parent);
    }
    EXPECT_EQ(PayloadsTo(1, PACKET_ELEMENT_DIMENSION).size(), 1u);
    EXPECT_EQ(PayloadsTo(1, PACKET_ELEMENT_SYNCER).size(), 1u);
    EXPECT_EQ(PayloadsTo(1, PACKET_ELEMENT_PARENT).size(), 1u);
}

TEST_F(NetObjectTest, NinthChildIsRefusedAndStaysDetachedSilently)
{
    CPositionedObject* parent = Spawn(ELEMENT_VEHICLE, {0, 0, 0});
    // Fills the parent up to kMaxChildren with fresh elements.
    for (int i = 0; i < CNetObject::kMaxChildren; ++i)
        ASSERT_TRUE(Spawn(ELEMENT_OBJECT, {0, 0, 0})->SetParent(parent));
    Sent().clear();
    // One more child is refused. It sends nothing and leaves the element without a parent.
    EXPECT_FALSE(m_pObject->SetParent(parent));
    EXPECT_EQ(m_pObject->GetParent(), nullptr);
    EXPECT_EQ(parent->GetChildCount(), CNetObject::kMaxChildren);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(NetObjectTest, ParentCycleIsRefused)
{
    CPositionedObject* child = Spawn(ELEMENT_OBJECT, {0, 0, 0});
    ASSERT_TRUE(child->SetParent(m_pObject));
    // Making the object a child of its own child would form a loop and is refused. So is making it
    // its own parent.
    EXPECT_FALSE(m_pObject->SetParent(child));
    EXPECT_FALSE(m_pObject->SetParent(m_pObject));
}

TEST_F(NetObjectTest, TransientElementThatLosesItsSyncerLosesAlwaysExistForSyncer)
{
    // Forcing the syncer sets FORCED_SYNCER. For a transient element, clearing the syncer drops
    // both that flag and ALWAYS_EXIST_FOR_SYNCER.
    m_pObject->SetFlags(0x0930 | NETOBJECT_TRANSIENT | NETOBJECT_ALWAYS_EXIST_FOR_SYNCER);
    m_pObject->SetSyncer(m_pClient, true);
    EXPECT_TRUE(m_pObject->HasFlag(NETOBJECT_FORCED_SYNCER));
    EXPECT_TRUE(m_pObject->HasFlag(NETOBJECT_ALWAYS_EXIST_FOR_SYNCER));
    m_pObject->SetSyncer(nullptr, false);
    EXPECT_FALSE(m_pObject->HasFlag(NETOBJECT_FORCED_SYNCER));
    EXPECT_FALSE(m_pObject->HasFlag(NETOBJECT_ALWAYS_EXIST_FOR_SYNCER));
}

TEST_F(NetObjectTest, SyncerIdIgnoredWhileForcedAndOutOfRangeGivesNone)
{
    // SetSyncerId takes a slot index; 1 is the fixture client's slot.
    m_pObject->SetSyncerId(1);
    EXPECT_EQ(m_pObject->GetSyncer(), m_pClient);
    // 300 lies beyond the slot range and leaves no syncer.
    m_pObject->SetSyncerId(300);
    EXPECT_EQ(m_pObject->GetSyncer(), nullptr);
    // After a forced assignment, the following SetSyncerId(-1) is ignored.
    m_pObject->SetSyncer(m_pClient, true);
    m_pObject->SetSyncerId(-1);
    EXPECT_EQ(m_pObject->GetSyncer(), m_pClient);
}

TEST_F(NetObjectTest, ValueThatCannotBeStoredIsNeverAnnounced)
{
    // A plain base object, which element data cannot store for sending.
    Strong<CBaseObject> native = Strong<CBaseObject>::Adopt(new CBaseObject);
    CArgumentObject object(native);
    // Refused when the value would go to clients: nothing is stored and nothing is sent.
    EXPECT_FALSE(m_pObject->SetData("native", &object, true));
    EXPECT_EQ(m_pObject->GetData("native"), nullptr);
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(m_pObject->SetData("native", &object, false)); // kept on the server only
}

TEST_F(NetObjectTest, StoredDataIsACopy)
{
    CArgumentString text("one", 3);
    ASSERT_TRUE(m_pObject->SetData("k", &text, true));
    // Changing the source after storing must not change the stored copy.
    text.SetString("two", 3);
    EXPECT_STREQ(m_pObject->GetData("k")->ToString(), "one");
}

TEST_F(NetObjectTest, NameMapFollowsRegisteredElementsOnly)
{
    CPositionedObject* first = Spawn(ELEMENT_OBJECT, {0, 0, 0});
    CPositionedObject* second = Spawn(ELEMENT_OBJECT, {0, 0, 0});
    first->SetName("same");
    // Both elements carry the same name; the map points at the one named last.
    second->SetName("same");
    EXPECT_EQ(m_Manager.FromName("same"), second);
    first->SetName("other"); // the later element keeps its entry
    EXPECT_EQ(m_Manager.FromName("same"), second);
    EXPECT_EQ(m_Manager.FromName("other"), first);

    // Built on the stack and never registered, so its name stays out of the map.
    CPositionedObject loose(&m_Manager, ELEMENT_OBJECT, {0, 0, 0});
    loose.SetName("loose");
    EXPECT_EQ(m_Manager.FromName("loose"), nullptr);
    // Destroying the holder of "same" removes that entry and keeps the entry of first.
    EXPECT_TRUE(m_Manager.DestroyObject(second));
    EXPECT_EQ(m_Manager.FromName("same"), nullptr);
    EXPECT_EQ(m_Manager.FromName("other"), first);
}

TEST_F(NetObjectTest, ExistenceRules)
{
    EXPECT_TRUE(m_pObject->CanExistForMachine(m_pClient));
    // A per-client false overrides the default.
    m_pObject->SetExistsFor(m_pClient, false);
    EXPECT_FALSE(m_pObject->CanExistForMachine(m_pClient));
    // Clearing the per-client entries falls back to the default flag.
    m_pObject->ClearExistsFor();
    EXPECT_TRUE(m_pObject->CanExistForMachine(m_pClient));
    // With NETOBJECT_DEFAULT_EXISTANCE off and no per-client entry, the object cannot exist for
    // the client.
    m_pObject->SetFlag(NETOBJECT_DEFAULT_EXISTANCE, false);
    EXPECT_FALSE(m_pObject->CanExistForMachine(m_pClient));
}

TEST_F(NetObjectTest, SyncGoesToEveryoneButTheSyncer)
{
    CGTAClient* other = AddClient(2, "B");
    EXPECT_FALSE(m_pObject->CanSendSync(other)); // no syncer yet
    m_pObject->SetSyncer(m_pClient, false);
    // The syncer is not sent back the state it syncs itself.
    EXPECT_FALSE(m_pObject->CanSendSync(m_pClient));
    EXPECT_TRUE(m_pObject->CanSendSync(other));
    CPositionedObject* parent = Spawn(ELEMENT_VEHICLE, {0, 0, 0});
    m_pObject->SetParent(parent);
    // With this flag on and a parent set, CanSendSync without a machine returns false.
    m_pObject->SetFlag(NETOBJECT_ONLY_SYNC_IF_DETACHED, true);
    EXPECT_FALSE(m_pObject->CanSendSync());
    EXPECT_TRUE(m_pObject->CanSendSync(other)); // the parent is not created there
    parent->SetCreatedFor(other, true);
    // Once the parent is also created for that client, the attached element's sync is withheld
    // from it.
    EXPECT_FALSE(m_pObject->CanSendSync(other));
}

TEST_F(NetObjectTest, LowestCreatedForMovesUpWhenItsMachineLetsGo)
{
    // Slots 5 and 9, alongside the fixture client in slot 1.
    CGTAClient* five = AddClient(5, "C");
    CGTAClient* nine = AddClient(9, "D");
    // Added out of order, yet the lowest slot is reported.
    m_pObject->SetCreatedFor(nine, true);
    m_pObject->SetCreatedFor(five, true);
    EXPECT_EQ(m_pObject->GetLowestMachineCreatedFor(), 1);
    m_pObject->SetCreatedFor(m_pClient, false);
    EXPECT_EQ(m_pObject->GetLowestMachineCreatedFor(), 5);
    // ResetMachine clears the creation for slot 5, as SetCreatedFor(false) did for slot 1.
    m_pObject->ResetMachine(five);
    EXPECT_EQ(m_pObject->GetLowestMachineCreatedFor(), 9);
    m_pObject->SetCreatedFor(nine, false);
    // -1 once no machine has the object created.
    EXPECT_EQ(m_pObject->GetLowestMachineCreatedFor(), -1);
}

TEST_F(NetObjectTest, GenericCreateRecord)
{
    // Sets the syncer, dimension, name and one data entry, each of which the record carries.
    m_pObject->SetSyncer(m_pClient, false);
    m_pObject->SetDimension(2);
    m_pObject->SetName("n");
    CArgumentBoolean flag(true);
    // Stored with false, so it is not announced, yet it is still written into the create record.
    m_pObject->SetData("b", &flag, false);
    Packet record;
    ASSERT_TRUE(m_pObject->WriteCreatePacket(&record));
    const Bytes expected{1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 1, 'n', 1, 0, 1, 'b', 1, 1};
    EXPECT_EQ(Bytes(record.GetData(), record.GetData() + record.GetLength()), expected);
}

struct CreateReadCase
{
    const char* name;
    std::vector<unsigned char> bytes;
    bool ok;
};

// Each failing case is the Whole record cut short, changed in one byte, or both, and must be
// refused.
const CreateReadCase kCreateReads[] = {
    {"Whole", {1, 0, 0, 0, 9, 0, 0, 0, 4, 0, 0, 0, 1, 'x', 1, 0, 1, 'k', 4, 3, 0, 0, 0}, true},
    {"ElementReference", {1, 0, 0, 0, 9, 0, 0, 0, 4, 0, 0, 0, 1, 'x', 1, 0, 1, 'k', 6, 1, 0, 0, 0}, true},
    {"ShortHeader", {1, 0, 0, 0, 9, 0}, false},
    {"UnknownKind", {1, 0, 0, 0, 9, 0, 0, 0, 4, 0, 0, 0, 1, 'x', 1, 0, 1, 'k', 7, 3, 0, 0, 0}, false},
    {"ShortValue", {1, 0, 0, 0, 9, 0, 0, 0, 4, 0, 0, 0, 1, 'x', 1, 0, 1, 'k', 4, 3}, false},
    {"NameBeyondTheRecord", {1, 0, 0, 0, 9, 0, 0, 0, 4, 0, 0, 0, 50, 'x'}, false},
};

class CreateReadTest : public NetObjectTest, public ::testing::WithParamInterface<CreateReadCase>
{
};

TEST_P(CreateReadTest, ReadsTheGenericRecord)
{
    const CreateReadCase& c = GetParam();
    // ReadCreatePacket takes a stream, so the bytes are wrapped in a memory stream.
    Strong<Stream> stream = Strong<Stream>::Adopt(new CMemoryStream(c.bytes.data(), c.bytes.size()));
    CNetObject object(&m_Manager, ELEMENT_OBJECT);
    // The fields are checked only when the read succeeds.
    EXPECT_EQ(object.ReadCreatePacket(stream), c.ok);
    if (!c.ok)
        return;
    // A successful read resolves the syncer to the fixture client and takes the parent id,
    // dimension and name from the record.
    EXPECT_EQ(object.GetSyncer(), m_pClient);
    EXPECT_EQ(object.GetParentId(), 9);
    EXPECT_EQ(object.GetDimension(), 4);
    EXPECT_STREQ(object.GetName(), "x");
    ASSERT_NE(object.GetData("k"), nullptr);
    // Only the ElementReference case stores an element reference, which must resolve to the
    // fixture's element.
    if (object.GetData("k")->GetType() == ARGUMENT_NETOBJECT)
    {
        EXPECT_EQ(object.GetData("k")->ToObject(), m_pObject); // resolved through the manager
    }
    // Clears the name and syncer before the stack object goes out of scope.
    object.SetName(nullptr);
    object.SetSyncer(nullptr, false);
}

INSTANTIATE_TEST_SUITE_P(Records, CreateReadTest, ::testing::ValuesIn(kCreateReads),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
