// A resource's map file: its vehicles and pickups exist while the resource runs, belong to it and
// go (with their deletes) when it stops; other children are ignored and bad positions skipped.
#include <gtest/gtest.h>

#include <cmath>

#include "Server/Elements/Pickup.h"
#include "tests/Server/ElementScriptFixture.h"

namespace
{
class MapLoaderTest : public ElementScriptFixture
{
protected:
    // Starts a resource named "map" with one map script. The failed start is reported through
    // EXPECT, not ASSERT, so the pointer is still returned.
    Tarnwell3D::CResource* StartMap(const std::string& Xml)
    {
        Tarnwell3D::CResource* pResource = MakeResource("map", {{Tarnwell3D::RESOURCE_SCRIPT_MAP, "world.map", Xml}});
        EXPECT_TRUE(pResource->Start()) << m_Capture.Text();
        return pResource;
    }
    // Walks every slot in slot order; the tests take index 0 to be the element written first in
    // the map.
    std::vector<CNetObject*> OfType(int32_t Type)
    {
        std::vector<CNetObject*> Found;
        for (size_t Slot = 0; Slot < CNetObjectMgr::kSlotCount; ++Slot)
            if (CNetObject* pElement = Elements().GetSlot(Slot); pElement != nullptr && pElement->IsType(Type))
                Found.push_back(pElement);
        return Found;
    }
};

TEST_F(MapLoaderTest, VehiclesAndPickupsAreCreatedAndOthersIgnored)
{
    // posX/posY/posZ take precedence over x, angle over rotZ, and the uppercase VEHICLE tag still
    // counts. The object and ped are ignored, so the total is 2 vehicles plus 1 pickup.
    StartMap(R"(<map>
        <vehicle posX="1" posY="2" posZ="3" x="9" angle="90" rotZ="45" model="400"/>
        <VEHICLE x="4" y="5" z="6" rotZ="180"/>
        <pickup x="7" y="8" z="9" model="1240"/>
        <object x="1" model="1337"/>
        <ped x="1" model="7"/>
    </map>)");
    const std::vector<CNetObject*> Vehicles = OfType(ELEMENT_VEHICLE);
    ASSERT_EQ(Vehicles.size(), 2u);
    auto* pFirst = static_cast<CServerVehicle*>(Vehicles[0]);
    auto* pSecond = static_cast<CServerVehicle*>(Vehicles[1]);
    Tarnwell3D::CVector3D Position;
    pFirst->GetPosition(Position);
    EXPECT_EQ(Position, Tarnwell3D::CVector3D(1, 2, 3)); // the long form wins
    EXPECT_NEAR(pFirst->GetHeading(), M_PI / 2, 1e-5);   // angle before rotZ
    EXPECT_EQ(pFirst->GetModelIndex(), 400);
    // rotZ 180 may come out as +π or -π, hence fabs.
    EXPECT_NEAR(std::fabs(pSecond->GetHeading()), M_PI, 1e-5);
    EXPECT_EQ(pSecond->GetModelIndex(), -1); // no model: initial model and colours kept
    const std::vector<CNetObject*> Pickups = OfType(ELEMENT_PICKUP);
    ASSERT_EQ(Pickups.size(), 1u);
    EXPECT_EQ(static_cast<CServerPickup*>(Pickups[0])->GetPickupType(), 2);
    EXPECT_EQ(static_cast<CServerPickup*>(Pickups[0])->GetModel(), 1240);
    EXPECT_EQ(Elements().GetCount(), 3u);
    EXPECT_NE(Pickups[0]->GetResource(), nullptr);
}

TEST_F(MapLoaderTest, StoppingTheResourceDeletesTheMapForClients)
{
    // The player is joined before the map starts, so streaming creates the vehicle for client 0.
    JoinWithPlayer(0, {0, 0, 0});
    Tarnwell3D::CResource* pResource = StartMap(R"(<map><vehicle x="3" model="400"/></map>)");
    Elements().UpdateStreaming();
    ASSERT_TRUE(OfType(ELEMENT_VEHICLE).at(0)->IsCreatedFor(m_Server.Client(0)));
    const int32_t Id = OfType(ELEMENT_VEHICLE).at(0)->GetId();
    Clear();
    ASSERT_TRUE(pResource->Stop(false));
    EXPECT_TRUE(OfType(ELEMENT_VEHICLE).empty());
    bool bDeleted = false;
    // The element's delete is found as a 14-byte packet holding the element id in bytes 10 to 13,
    // compared in native byte order.
    for (const auto& Sent : m_Server.Transport().m_Sent)
        bDeleted = bDeleted || (Sent.Id() == PACKET_ELEMENT_DELETE && Sent.bytes.size() == 14 &&
                                memcmp(Sent.bytes.data() + 10, &Id, 4) == 0);
    EXPECT_TRUE(bDeleted);
}

TEST_F(MapLoaderTest, PositionsThatAreNotNumbersAreSkippedWithAWarning)
{
    // Only non-finite positions are skipped: x="nan" and y="inf" drop their elements, while the
    // vehicle whose only non-finite value is its angle is still created.
    StartMap(R"(<map><vehicle x="nan" model="400"/><pickup y="inf"/><vehicle x="1" angle="nan"/></map>)");
    ASSERT_EQ(OfType(ELEMENT_VEHICLE).size(), 1u);
    EXPECT_TRUE(OfType(ELEMENT_PICKUP).empty());
    EXPECT_NE(m_Capture.Text().find("not a finite number was skipped"), std::string::npos);
}

TEST_F(MapLoaderTest, EmptyMapIsAccepted)
{
    // An empty <map/> starts and creates nothing.
    StartMap("<map/>");
    EXPECT_EQ(Elements().GetCount(), 0u);
}
} // namespace
