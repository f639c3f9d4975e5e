// What the element script interface sends: spawning a player, data removal, colour changes, the
// camera messages, and the deletes that reach clients when a resource stops with its elements.
#include <gtest/gtest.h>

#include "Server/Elements/Vehicle.h"
#include "tests/Server/ElementScriptFixture.h"

namespace
{
class ElementScriptMessagesTest : public ElementScriptFixture
{
protected:
    // Payloads of the messages with the id sent to every peer at once since the last Clear.
    std::vector<Bytes> Broadcast(uint32_t Id)
    {
        std::vector<Bytes> Result;
        for (const auto& Sent : m_Server.Transport().m_Sent)
            if (Sent.peer == nullptr && Sent.Id() == Id)
                Result.emplace_back(Sent.bytes.begin() + 8, Sent.bytes.end());
        return Result;
    }
    // The order in which messages with these ids reached the peer.
    std::vector<uint32_t> Order(int Number, const std::vector<uint32_t>& Ids)
    {
        std::vector<uint32_t> Result;
        for (const auto& Sent : m_Server.Transport().m_Sent)
            if (Sent.peer == m_Server.Peer(Number) && std::find(Ids.begin(), Ids.end(), Sent.Id()) != Ids.end())
                Result.push_back(Sent.Id());
        return Result;
    }
    // Returns the 4 bytes Put32 writes for the value, so an id can be compared with a payload.
    static Bytes Id32(int32_t Value)
    {
        Bytes Out;
        Put32(Out, Value);
        return Out;
    }
};

TEST_F(ElementScriptMessagesTest, SpawnedPlayerArrivesBeforeItIsNamedThePlayer)
{
    m_Server.Admit(1, "Walker", 3);
    m_Server.Send(1, PACKET_JOINED_GAME, {});
    // Clear runs after the join, so only messages caused by the spawn are checked.
    Clear();
    ASSERT_TRUE(RunLua(R"(
        local c = getClients()[1]
        local p = spawnPlayer(c, {10, 20, 30}, 1.5, 7, 2, 0)
        assert(c.player == p and p.name == "Walker" and p.syncer == c and p.netFlags.forcedSyncer)
        assert(p.resource == nil and p.interior == 2)
    )")) << m_Capture.Text();
    // The client's player element is looked up on the C++ side after the script spawned it.
    CNetObject* pPlayer = Elements().GetPlayer(m_Server.Client(1));
    ASSERT_NE(pPlayer, nullptr);
    EXPECT_TRUE(pPlayer->IsCreatedFor(m_Server.Client(1)));
    const std::vector<uint32_t> Expected = {PACKET_ELEMENT_CREATE, PACKET_PLAYER};
    // The element must be created for the client before the client is told that it is its player.
    EXPECT_EQ(Order(1, Expected), Expected);
    // The last player message carries only the new element's id.
    EXPECT_EQ(Received(1, PACKET_PLAYER).back(), Id32(pPlayer->GetId()));
}

TEST_F(ElementScriptMessagesTest, SpawnPlayerAnnouncesTheSpawnToScripts)
{
    m_Server.Admit(1, "Walker", 3);
    m_Server.Send(1, PACKET_JOINED_GAME, {});
    // The assert runs right after both calls, so spawnPlayer and createPed must each fire
    // OnPedSpawn before they return.
    ASSERT_TRUE(RunLua(R"(
        local spawned = {}
        addEventHandler("OnPedSpawn", function(event, ped) spawned[#spawned + 1] = ped end)
        local p = spawnPlayer(getClients()[1], {0, 0, 0})
        local q = gta.createPed(7)
        assert(#spawned == 2 and spawned[1] == p and spawned[2] == q)
    )")) << m_Capture.Text();
}

TEST_F(ElementScriptMessagesTest, KeyWithoutValueSendsARemovalToClientsThatHaveTheElement)
{
    JoinWithPlayer(0, {0, 0, 0});
    ASSERT_TRUE(RunLua(R"(gta.createVehicle(400, {5, 0, 0}).name = "car")", "maker")) << m_Capture.Text();
    // Streaming gives the client the car, so the data messages have somewhere to go.
    Elements().UpdateStreaming();
    Clear();
    // The third setData passes false and is expected to send nothing, which leaves two data
    // messages: the set and the removal.
    ASSERT_TRUE(RunLua(R"(
        local v = getElementFromName("car")
        v:setData("k", 1)
        v:setData("k")
        v:setData("quiet", 2, false)
    )")) << m_Capture.Text();
    const std::vector<Bytes> Data = Received(0, PACKET_ELEMENT_DATA);
    ASSERT_EQ(Data.size(), 2u);
    // Bytes 2 to 5 are copied from the message itself, so only the bytes around them are fixed.
    const Bytes Removal = {1, 0, Data[1][2], Data[1][3], Data[1][4], Data[1][5], 1, 0, 1, 'k', 0};
    EXPECT_EQ(Data[1], Removal);
}

TEST_F(ElementScriptMessagesTest, ColourWritesSendOnlyChanges)
{
    JoinWithPlayer(0, {0, 0, 0});
    ASSERT_TRUE(RunLua(R"(
        local v = gta.createVehicle(400, {5, 0, 0})
        v:setColours(3, 4)
        v.name = "car"
    )",
                       "maker"))
        << m_Capture.Text();
    Elements().UpdateStreaming();
    Clear();
    // The colour1 write and the four-argument setColours repeat values the car already has. Only
    // the colour2 change and the first RGB call differ from the stored state, so two messages are
    // expected.
    ASSERT_TRUE(RunLua(R"(
        local v = getElementFromName("car")
        v.colour1 = 3
        v:setColours(3, 4, 0, 0)
        v.colour2 = 9
        v:setRGBColours(0xFF112233, 0xFF445566)
        v:setRGBColours(0xFF112233, 0xFF445566)
    )")) << m_Capture.Text();
    const std::vector<Bytes> Colours = Received(0, PACKET_VEHICLE_COLOURS);
    ASSERT_EQ(Colours.size(), 2u);
    EXPECT_EQ(Colours[0][4], 0); // palette
    EXPECT_EQ(Colours[0][6], 9); // colour 2
    EXPECT_EQ(Colours[1][4], 1); // RGB
}

TEST_F(ElementScriptMessagesTest, CameraMessagesGoToTheClient)
{
    JoinWithPlayer(0, {0, 0, 0});
    Clear();
    // The last fade targets the console, which is not client 0, so client 0 receives two fades.
    ASSERT_TRUE(RunLua(R"(
        local c = getClients()[1]
        gta.fadeCamera(c, true)
        fadeCamera(c, false, 0.5, 0xFF000000)
        c.cameraInterior = 7
        gta.fadeCamera(getConsole(), true)
    )")) << m_Capture.Text();
    const std::vector<Bytes> Fades = Received(0, PACKET_FADE_CAMERA);
    ASSERT_EQ(Fades.size(), 2u);
    EXPECT_EQ(Fades[0], (Bytes{1, 0x00, 0x00, 0x80, 0x3F}));
    // The first call passes no duration or colour and the second passes both, so the payloads are
    // 5 and 9 bytes long.
    EXPECT_EQ(Fades[1], (Bytes{2, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0xFF}));
    EXPECT_EQ(Received(0, PACKET_CAMERA_INTERIOR), std::vector<Bytes>{Bytes{7}});
}

TEST_F(ElementScriptMessagesTest, StoppedResourceTakesItsElementsWithIt)
{
    JoinWithPlayer(0, {0, 0, 0});
    Tarnwell3D::CResource* pResource = MakeResource(
        "maker", {{Tarnwell3D::RESOURCE_SCRIPT_LUA, "m.lua", R"(gta.createVehicle(400, {5, 0, 0}).name = "car"
gta.createBlip(1, {0, 0, 0}))"}});
    // Both the car and the blip are created while the resource starts, so they belong to it.
    ASSERT_TRUE(pResource->Start()) << m_Capture.Text();
    CNetObject* pCar = Elements().FromName("car");
    ASSERT_NE(pCar, nullptr);
    const int32_t CarId = pCar->GetId();
    const size_t Before = Elements().GetCount();
    Elements().UpdateStreaming();
    Clear();
    ASSERT_TRUE(pResource->Stop(false));
    // Stopping the resource removes both of its elements, the car and the blip.
    EXPECT_EQ(Elements().GetCount(), Before - 2);
    EXPECT_EQ(Elements().FromId(CarId), nullptr);
    // The id bytes are built lowest byte first, the same order Id32 writes.
    const Bytes Delete = {1, 0, uint8_t(CarId), uint8_t(CarId >> 8), uint8_t(CarId >> 16), uint8_t(CarId >> 24)};
    const std::vector<Bytes> Deletes = Broadcast(PACKET_ELEMENT_DELETE);
    // The delete goes to every peer, not only to the peers that have the car.
    EXPECT_NE(std::find(Deletes.begin(), Deletes.end(), Delete), Deletes.end());
    // The player was created without a resource, so it outlives the stop.
    EXPECT_NE(Elements().GetPlayer(m_Server.Client(0)), nullptr); // the player belongs to no resource
}
TEST_F(ElementScriptMessagesTest, PedMessagesReachScriptsAndAPreventedEntryIsNotRelayed)
{
    CGTAClient* pClient = JoinWithPlayer(0, {0, 0, 0});
    JoinWithPlayer(1, {5, 0, 0});
    // Passing false as the third argument keeps "seen" off the network. Each handler appends to
    // the ped's "seen" data, so the final string records the events in the order they fired.
    ASSERT_TRUE(RunLua(R"(
        local function note(ped, text)
            ped:setData("seen", (ped:getData("seen") or "") .. text .. ";", false)
        end
        addEventHandler("OnPedJump", function(event, ped) note(ped, "jump") end)
        addEventHandler("OnPedFall", function(event, ped, a, b, c) note(ped, "fall " .. a .. " " .. b .. " " .. c) end)
        addEventHandler("OnPedEnterVehicle", function(event, ped, vehicle, door)
            note(ped, "enter " .. door)
            event:preventDefault()
        end)
        addEventHandler("OnPedWasted", function(event, ped, attacker, a, b, client)
            note(ped, "wasted " .. a .. " " .. b .. " " .. client.name)
        end)
        gta.createVehicle(400, {2, 0, 0}).name = "car"
    )")) << m_Capture.Text();
    CServerPlayer* pPlayer = Player(pClient);
    CNetObject* pCar = Elements().FromName("car");
    Elements().UpdateStreaming();
    // The syncer is saved after streaming, so the prevented entry can be shown not to change it.
    CNetMachine* pCarSyncer = pCar->GetSyncer();
    Clear();
    const Bytes Id = Id32(pPlayer->GetId());
    m_Server.Send(0, PACKET_PED_JUMP, Id);
    Bytes Fall = Id;
    for (uint8_t Byte : {1, 0, 0, 0, 2, 0, 0, 0, 0xFD})
        Fall.push_back(Byte);
    m_Server.Send(0, PACKET_PED_FALL, Fall);
    Bytes Enter = Id;
    Enter.push_back(2);
    Put32(Enter, pCar->GetId());
    m_Server.Send(0, PACKET_PED_ENTER_EXIT_VEHICLE, Enter);
    Bytes Wasted = Id;
    // An attacker id of -1 still fires OnPedWasted, with the last argument being the client that
    // sent the message.
    Put32(Wasted, -1);
    Wasted.push_back(7);
    Wasted.push_back(8);
    m_Server.Send(0, PACKET_PED_WASTED, Wasted);
    const Tarnwell3D::CArgument* pSeen = pPlayer->GetData("seen");
    ASSERT_NE(pSeen, nullptr) << m_Capture.Text();
    EXPECT_STREQ(pSeen->ToString(), "jump;fall 1 2 -3;enter 1;wasted 7 8 Player0;");
    // The entry was prevented, so the other client receives no enter message.
    EXPECT_TRUE(Received(1, PACKET_PED_ENTER_EXIT_VEHICLE).empty());
    // The prevented entry leaves the car's syncer unchanged.
    EXPECT_EQ(pCar->GetSyncer(), pCarSyncer);
    // The jump handler did not prevent its event, so the jump still reaches the other client.
    EXPECT_EQ(Received(1, PACKET_PED_JUMP).size(), 1u); // relayed all the same
}
} // namespace
