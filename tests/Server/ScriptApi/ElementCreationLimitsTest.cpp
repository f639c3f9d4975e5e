// Element creation at its limits: a full element table tells the player who cannot be spawned and
// warns the operator once, a script's per-element failures are summarised rather than logged per
// element, and scripts can ask whether the game has a vehicle model.
#include <gtest/gtest.h>

#include "Network/PacketIds.h"
#include "tests/Server/ElementScriptFixture.h"

namespace
{
size_t CountOf(const std::string& Text, const std::string& Needle)
{
    size_t Count = 0;
    for (size_t At = Text.find(Needle); At != std::string::npos; At = Text.find(Needle, At + 1))
        ++Count;
    return Count;
}

class ElementCreationLimitsTest : public ElementScriptFixture
{
protected:
    // Registers objects until the table takes no more.
    void FillTheTable()
    {
        for (;;)
        {
            Tarnwell3D::Strong<CNetObject> pObject =
                Tarnwell3D::Strong<CNetObject>::Adopt(Elements().Create(ELEMENT_OBJECT));
            if (!Elements().RegisterNetObject(pObject))
                return;
        }
    }
};

TEST_F(ElementCreationLimitsTest, APlayerWhoCannotBeSpawnedIsToldAndTheOperatorWarnedOnce)
{
    ASSERT_TRUE(RunLua(R"(
addEventHandler("OnPlayerJoined", function(event, client)
    for i = 1, 50 do pcall(gta.createObject, 1337) end
    assert(spawnPlayer(client, {0, 0, 0}) == nil)
end)
)")) << m_Capture.Text();
    FillTheTable();
    m_Server.Admit(1, "Player1", 3);
    Clear();
    m_Server.Send(1, PACKET_JOINED_GAME, {});

    bool bTold = false;
    for (const Bytes& Chat : Received(1, PACKET_CHAT))
        bTold = bTold || std::string(Chat.begin(), Chat.end()).find("You cannot be spawned") != std::string::npos;
    EXPECT_TRUE(bTold);
    const std::string Log = m_Capture.Text();
    EXPECT_EQ(CountOf(Log, "The element table is full"), 1u) << Log;
}

TEST_F(ElementCreationLimitsTest, ManyVehiclesOfAModelWithoutColoursAreSummarised)
{
    ASSERT_TRUE(RunLua("for i = 1, 200 do gta.createVehicle(9999) end", "colourflood")) << m_Capture.Text();
    EXPECT_EQ(CountOf(m_Capture.Text(), "Cannot randomise car colour 9999!"), 5u);
}

TEST_F(ElementCreationLimitsTest, ScriptsCanAskWhetherTheGameHasAVehicleModel)
{
    EXPECT_TRUE(RunLua(R"(
assert(gta.isVehicleModel(411))       -- a San Andreas car
assert(not gta.isVehicleModel(92))    -- a GTA III one
assert(not gta.isVehicleModel(9999))
assert(not gta.isVehicleModel(-1))
fails("", gta.isVehicleModel, "car")
)")) << m_Capture.Text();
}
} // namespace
