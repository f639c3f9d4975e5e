// The object manager's registry and destruction: slots, ids, names, the delete broadcast.
#include <gtest/gtest.h>

#include "Network/PacketIds.h"
#include "tests/Multiplayer/ObjectFixture.h"

namespace
{
using namespace Tarnwell3D;

class NetObjectMgrTest : public ObjectFixture
{
};

// Fills all kSlotCount slots. A further register must then fail without marking the object
// registered.
TEST_F(NetObjectMgrTest, TableHolds16384AndRefusesTheNext)
{
    for (size_t i = 0; i < CNetObjectMgr::kSlotCount; ++i)
        Spawn(ELEMENT_OBJECT, {0, 0, 0});
    CNetObject* extra = new CNetObject(&m_Manager, ELEMENT_OBJECT);
    EXPECT_FALSE(m_Manager.RegisterNetObject(extra));
    EXPECT_FALSE(extra->HasFlag(NETOBJECT_REGISTERED));
    // The manager refused the object and never took it, so the test drops its own reference.
    extra->Release();
    EXPECT_EQ(m_Manager.GetCount(), CNetObjectMgr::kSlotCount);
}

TEST_F(NetObjectMgrTest, IdsStartAtOneAgainOnceEveryElementIsGone)
{
    CNetObject* a = Spawn(ELEMENT_OBJECT, {0, 0, 0});
    CNetObject* b = Spawn(ELEMENT_OBJECT, {0, 0, 0});
    EXPECT_EQ(a->GetId(), 1);
    EXPECT_EQ(b->GetId(), 2);
    EXPECT_TRUE(m_Manager.DestroyObject(a));
    EXPECT_EQ(Spawn(ELEMENT_OBJECT, {0, 0, 0})->GetId(), 3); // ids are not reused at once
    m_Manager.DestroyObject(b);
    // Id 3 is fetched through FromId because the spawn's result was not kept.
    m_Manager.DestroyObject(m_Manager.FromId(3));
    EXPECT_EQ(m_Manager.GetCount(), 0u);
    // Once the count is back to zero, the next id restarts at 1.
    EXPECT_EQ(Spawn(ELEMENT_OBJECT, {0, 0, 0})->GetId(), 1);
}

TEST_F(NetObjectMgrTest, NoIdWithoutATransport)
{
    // A manager that never had SetNetwork called. Registering still succeeds, but the object stays
    // local.
    CNetObjectMgr detached;
    Strong<CNetObject> object = Strong<CNetObject>::Adopt(new CNetObject(&detached, ELEMENT_OBJECT));
    ASSERT_TRUE(detached.RegisterNetObject(object));
    EXPECT_TRUE(object->IsLocal());
    EXPECT_TRUE(detached.DestroyObject(object));
}

TEST_F(NetObjectMgrTest, DestroyBroadcastsTheDeleteAndForgetsTheElement)
{
    CGTAClient* client = AddClient(0, "A");
    CNetObject* object = Spawn(ELEMENT_OBJECT, {0, 0, 0});
    object->SetName("gone");
    object->SetSyncer(client, false);
    // hold keeps the object alive after the destroy so its state can still be checked. The destroy
    // must clear weak.
    Strong<CNetObject> hold(object);
    Weak<CNetObject> weak(object);
    // Clears earlier sends so that only the destroy's broadcasts are counted.
    Sent().clear();
    ASSERT_TRUE(m_Manager.DestroyObject(object));
    const auto deletes = Broadcasts(PACKET_ELEMENT_DELETE);
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(deletes[0], (Bytes{1, 0, 1, 0, 0, 0}));
    EXPECT_EQ(m_Manager.FromId(1), nullptr);
    EXPECT_EQ(m_Manager.FromName("gone"), nullptr);
    EXPECT_EQ(weak.Get(), nullptr);
    EXPECT_EQ(hold->GetSyncer(), nullptr); // no pointer to a client that may leave
    EXPECT_TRUE(hold->IsLocal());
    EXPECT_FALSE(m_Manager.DestroyObject(hold));     // already destroyed
    EXPECT_FALSE(m_Manager.RegisterNetObject(hold)); // and never registered again
    EXPECT_EQ(m_Manager.GetCount(), 0u);
}

TEST_F(NetObjectMgrTest, DestroyTakesChildrenAlongAndClearsThePlayer)
{
    CGTAClient* client = AddClient(0, "A");
    // The client is joined and its player id is the parent's id, so destroying the parent must
    // reset that id and tell the client.
    client->SetJoined(true);
    CNetObject* parent = Spawn(ELEMENT_VEHICLE, {0, 0, 0});
    CNetObject* child = Spawn(ELEMENT_OBJECT, {0, 0, 0});
    ASSERT_TRUE(child->SetParent(parent));
    client->SetPlayerId(parent->GetId());
    Sent().clear();
    ASSERT_TRUE(m_Manager.DestroyObject(parent));
    EXPECT_EQ(m_Manager.GetCount(), 0u);
    EXPECT_EQ(client->GetPlayerId(), INVALID_NETWORK_ID);
    // Two delete broadcasts: one for the parent and one for the child taken along with it.
    EXPECT_EQ(Broadcasts(PACKET_ELEMENT_DELETE).size(), 2u);
    // Only client 0 receives PACKET_PLAYER, once, carrying the cleared player id.
    EXPECT_EQ(PayloadsTo(0, PACKET_PLAYER), (std::vector<Bytes>{{0xFF, 0xFF, 0xFF, 0xFF}}));
}

TEST_F(NetObjectMgrTest, VetoKeepsOnlyLocalElements)
{
    // Every destroy is vetoed. The veto holds only for the element whose manager has no transport.
    m_Events.m_bVetoDestroy = true;
    m_Manager.SetEvents(&m_Events);
    CNetObject* networked = Spawn(ELEMENT_OBJECT, {0, 0, 0});
    EXPECT_TRUE(m_Manager.DestroyObject(networked)); // clients already hear of it

    CNetObjectMgr detached;
    detached.SetEvents(&m_Events);
    Strong<CNetObject> local = Strong<CNetObject>::Adopt(new CNetObject(&detached, ELEMENT_OBJECT));
    detached.RegisterNetObject(local);
    // Without force the veto stands: the destroy fails and the object is not left marked as
    // deleting.
    EXPECT_FALSE(detached.DestroyObject(local));
    EXPECT_FALSE(local->HasFlag(NETOBJECT_DELETING));
    // The second argument overrides the veto.
    EXPECT_TRUE(detached.DestroyObject(local, true));
}

TEST_F(NetObjectMgrTest, ChildRegisteredBeforeItsParentIsAttachedWhenTheParentArrives)
{
    CNetObject* child = Spawn(ELEMENT_OBJECT, {0, 0, 0});
    // The parent id names an element not registered yet. Id 2 is the next one the manager hands
    // out.
    child->SetParentId(2);
    CNetObject* parent = Spawn(ELEMENT_VEHICLE, {0, 0, 0});
    ASSERT_EQ(parent->GetId(), 2);
    // Registering the parent links the child that was waiting for it.
    EXPECT_EQ(child->GetParent(), parent);
}

TEST_F(NetObjectMgrTest, LookupsCheckTheType)
{
    CNetObject* vehicle = Spawn(ELEMENT_VEHICLE, {0, 0, 0});
    vehicle->SetName("car");
    // ELEMENT_PHYSICAL matches a vehicle, so the type check is more than plain equality.
    // ELEMENT_PED does not match.
    EXPECT_EQ(m_Manager.FromId(1, ELEMENT_PHYSICAL), vehicle);
    EXPECT_EQ(m_Manager.FromId(1, ELEMENT_PED), nullptr);
    // A negative id finds nothing.
    EXPECT_EQ(m_Manager.FromId(-1), nullptr);
    EXPECT_EQ(m_Manager.FromName("car", ELEMENT_VEHICLE), vehicle);
    EXPECT_EQ(m_Manager.FromName("car", ELEMENT_PICKUP), nullptr);
}

TEST_F(NetObjectMgrTest, OversizedCreateRecordIsRefusedNotWrapped)
{
    CNetObject* object = Spawn(ELEMENT_OBJECT, {0, 0, 0});
    // 70000 exceeds 65535, the largest 16-bit value. The record must be refused rather than
    // written with a wrapped length.
    const std::string big(70000, 'x');
    CArgumentString text(big.data(), big.size());
    // Storing the value succeeds; only writing the create record refuses it.
    ASSERT_TRUE(object->SetData("big", &text, false));
    Packet out;
    EXPECT_FALSE(m_Manager.WriteCreateRecord(&out, object));
    // The refusal leaves nothing in the packet.
    EXPECT_EQ(out.GetLength(), 0);
}

} // namespace
