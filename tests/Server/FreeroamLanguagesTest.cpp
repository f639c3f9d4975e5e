// The sample free-roam game mode in each of its three languages, on the in-process server: a
// joining client is spawned at its game's point with a blip attached, "/veh" gives it a vehicle
// beside it, and nonsense or the console asking gets no vehicle and no script error; a model the
// game lacks is refused, a player keeps its last three vehicles, and they go when it leaves;
// "/stats" counts the player's joins in the resource's database.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "Engine/OS.h"
#include "tests/Server/ElementScriptFixture.h"

namespace
{
struct Case
{
    const char* name;
    Tarnwell3D::eResourceScriptKind kind;
    const char* path;
};

const Case kCases[] = {
    {"Lua", Tarnwell3D::RESOURCE_SCRIPT_LUA, "freeroam/server.lua"},
    {"JavaScript", Tarnwell3D::RESOURCE_SCRIPT_JAVASCRIPT, "freeroam_js/server.js"},
    {"Squirrel", Tarnwell3D::RESOURCE_SCRIPT_SQUIRREL, "freeroam_squirrel/server.nut"},
};

class FreeroamLanguagesTest : public ElementScriptFixture, public testing::WithParamInterface<Case>
{
protected:
    void StartFreeroam()
    {
        std::ifstream File(std::string(BRINDLE_SOURCE_DIR "/sample/resources/[gamemodes]/") + GetParam().path);
        std::stringstream Source;
        Source << File.rdbuf();
        ASSERT_FALSE(Source.str().empty());
        // The resource's folder beside the test program holds its statistics database, fresh each
        // run and one per test, since ctest runs the cases side by side.
        std::string Name = std::string("freeroam_") + testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(Name.begin(), Name.end(), '/', '_');
        const std::string Folder = Tarnwell3D::OS::GetExecutableFolder() + "/resources/" + Name;
        ASSERT_EQ(std::system(("rm -rf '" + Folder + "' && mkdir -p '" + Folder + "'").c_str()), 0);
        ASSERT_TRUE(RunScript(GetParam().kind, Source.str(), Name.c_str())) << m_Capture.Text();
    }
    size_t CountVehicles()
    {
        size_t Count = 0;
        for (size_t Slot = 0; Slot < CNetObjectMgr::kSlotCount; ++Slot)
            if (CNetObject* pElement = Elements().GetSlot(Slot); pElement && pElement->IsType(ELEMENT_VEHICLE))
                ++Count;
        return Count;
    }
};

TEST_P(FreeroamLanguagesTest, RefusesModelsTheGameLacksAndCleansUpWhenThePlayerLeaves)
{
    StartFreeroam();
    CGTAClient* pClient = m_Server.Admit(0, "Alice", 3);
    m_Server.Send(0, PACKET_JOINED_GAME, {});
    Clear();
    m_Server.Server().PlayerCommand(pClient, "veh", "92"); // a GTA III car, not in San Andreas
    EXPECT_EQ(CountVehicles(), 0u);
    bool bTold = false;
    for (const Bytes& Chat : Received(0, PACKET_CHAT))
        bTold = bTold || std::string(Chat.begin(), Chat.end()).find("no vehicle model 92") != std::string::npos;
    EXPECT_TRUE(bTold);

    for (int Vehicle = 0; Vehicle < 5; ++Vehicle)
        m_Server.Server().PlayerCommand(pClient, "veh", "411");
    EXPECT_EQ(CountVehicles(), 3u); // the oldest went
    m_Server.Disconnect(0, 6);
    EXPECT_EQ(CountVehicles(), 0u) << m_Capture.Text();
    EXPECT_EQ(m_Capture.Text().find("SCRIPT ERROR"), std::string::npos) << m_Capture.Text();
}

TEST_P(FreeroamLanguagesTest, SpawnsWithABlipAndHandsOutVehicles)
{
    StartFreeroam();
    if (HasFatalFailure())
        return;

    CGTAClient* pClient = m_Server.Admit(0, "Alice", 3);
    m_Server.Send(0, PACKET_JOINED_GAME, {});
    CNetObject* pPlayer = Elements().GetPlayer(pClient);
    ASSERT_NE(pPlayer, nullptr) << m_Capture.Text();
    Tarnwell3D::CVector3D Spawn;
    pPlayer->GetPosition(Spawn);
    EXPECT_EQ(Spawn, Tarnwell3D::CVector3D(2495.0f, -1687.0f, 13.5f)); // Grove Street in San Andreas
    ASSERT_EQ(pPlayer->GetChildCount(), 1);
    EXPECT_TRUE(pPlayer->GetChild(0)->IsType(ELEMENT_BLIP));

    m_Server.Server().PlayerCommand(pClient, "veh", "411");
    m_Server.Server().PlayerCommand(pClient, "veh", "car");
    m_Server.Server().PlayerCommand(m_Server.Server().GetConsoleClient(), "veh", "411");
    std::vector<CServerVehicle*> Vehicles;
    for (size_t Slot = 0; Slot < CNetObjectMgr::kSlotCount; ++Slot)
        if (CNetObject* pElement = Elements().GetSlot(Slot); pElement && pElement->IsType(ELEMENT_VEHICLE))
            Vehicles.push_back(static_cast<CServerVehicle*>(pElement));
    ASSERT_EQ(Vehicles.size(), 1u) << m_Capture.Text();
    EXPECT_EQ(Vehicles[0]->GetModelIndex(), 411);
    Tarnwell3D::CVector3D Position;
    Vehicles[0]->GetPosition(Position);
    EXPECT_EQ(Position, Tarnwell3D::CVector3D(2499.0f, -1687.0f, 13.5f));
    m_Server.Server().PlayerCommand(m_Server.Server().GetConsoleClient(), "stats", "Alice");
    m_Server.Server().PlayerCommand(m_Server.Server().GetConsoleClient(), "stats", "Nobody");
    EXPECT_NE(m_Capture.Text().find("Alice: 1 joins, 0 minutes played"), std::string::npos) << m_Capture.Text();
    EXPECT_NE(m_Capture.Text().find("Nobody has never played here"), std::string::npos) << m_Capture.Text();
    EXPECT_EQ(m_Capture.Text().find("SCRIPT ERROR"), std::string::npos) << m_Capture.Text();
}

INSTANTIATE_TEST_SUITE_P(Languages, FreeroamLanguagesTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& Info) { return std::string(Info.param.name); });
} // namespace
