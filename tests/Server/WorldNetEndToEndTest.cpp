// End to end over loopback: the real game server (ENet) runs its main loop on a thread of the
// test with a Lua resource, and protocol test clients join it. A joining client receives the world
// state; network events go from the client to a script handler (with the sending client) and from
// the script back with an element value; a client's own vehicle becomes an element that a second
// client nearby receives.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "Engine/ElementChunk.h"
#include "Engine/MemoryStream.h"
#include "Engine/UnlimitedStream.h"
#include "Scripting/Resource.h"
#include "Server/Elements/Entity.h"
#include "Server/ServerComposition.h"
#include "Server/App/ServerConfiguration.h"
#include "tests/Engine/LogCapture.h"
#include "tests/Server/ProtocolWait.h"
#include "tests/Server/ServerProcessTools.h"
#include "tools/ProtocolClient/ElementMessages.h"
#include "tools/ProtocolClient/ProtocolClient.h"
#include "tools/ProtocolClient/WorldMessages.h"

namespace
{
using namespace ProtoClient;
using namespace Tarnwell3D;

constexpr int kTimeoutMs = 10000; // generous: the machine is shared
constexpr uint8_t kGame = 1;      // gta:iii, which has the bridge

// Each test gets its own server on a free loopback port, with its main loop on a separate thread
// and a Lua resource named e2e that Run executes in.
class WorldNetEndToEnd : public testing::Test
{
protected:
    // ENet is initialised once for the whole suite, before any SetUp creates a server.
    static void SetUpTestSuite() { enet_initialize(); }

    void SetUp() override
    {
        m_Port = FindFreePort();
        // Config: loopback only, HTTP server off, gta:iii so that clients get the bridge, a stream
        // interval of 500 and syncing of client-owned entities, which the vehicle test sends.
        const std::string Text = "<server><bindip>127.0.0.1</bindip><port>" + std::to_string(m_Port) +
                                 "</port><httpserver>false</httpserver><game>gta:iii</game>"
                                 "<streaminterval>500</streaminterval><synclocalentities>true</synclocalentities>"
                                 "</server>";
        Strong<Stream> pStream = Strong<Stream>::Adopt(new CMemoryStream(Text.data(), Text.size()));
        // The text is parsed into an element tree, which CServerConfiguration then reads.
        std::unique_ptr<CElementChunk> pRoot(CElementChunk::Load(pStream.Get()));
        ASSERT_TRUE(pRoot);
        m_pServer = ComposeServer(Context::Get());
        ASSERT_TRUE(m_pServer->ParseConfig(CServerConfiguration(pRoot.get())));
        ASSERT_TRUE(m_pServer->StartServer()) << m_Capture.Text();
        CResourceMgr& Resources = m_pServer->GetResourceMgr();
        // The resource and its environments exist before the loop starts, so Run can use them at
        // once.
        m_pResource = Strong<Tarnwell3D::CResource>::Adopt(Resources.NewResource("e2e"));
        Resources.CreateEnvironments(m_pResource.Get());
        // Started last, so all setup above happens on the test thread before the loop can touch
        // the server.
        m_Loop = std::thread([this] { m_pServer->MainLoop(); });
    }
    // Stops and joins the loop first, so that no pass runs scripts while the resource's
    // registrations and environments are removed. The server is destroyed last.
    void TearDown() override
    {
        if (m_pServer)
            m_pServer->RequestStop();
        if (m_Loop.joinable())
            m_Loop.join();
        if (m_pResource)
        {
            m_pServer->GetResourceMgr().RemoveResourceRegistrations(m_pResource.Get());
            m_pServer->GetResourceMgr().DestroyEnvironments(m_pResource.Get());
        }
        m_pServer.reset();
    }

    // Runs Lua in the resource while the main loop is held.
    bool Run(const std::string& Code)
    {
        // Returns what RunScript reports, so a Lua error shows up as a failed assertion in the
        // caller.
        CLockable::CLock Guard(m_pServer->GetLock());
        Strong<Stream> pSource = Strong<Stream>::Adopt(new CMemoryStream(Code.data(), Code.size()));
        return m_pServer->GetResourceMgr().RunScript(m_pResource.Get(), {RESOURCE_SCRIPT_LUA, "e2e.lua", ""},
                                                     pSource.Get());
    }
    void Join(CProtocolClient& Client, const std::string& Nickname)
    {
        // Joins through the shared helper with the gta:iii game number and the long timeout.
        ASSERT_TRUE(JoinServer(Client, m_Port, Nickname, kGame, kTimeoutMs));
    }
    // Creates an element of Type at (X, 0, 0) and registers it. With Syncer >= 0, the element also
    // becomes that machine's player element and is synced by it. Returns the new element id.
    int32_t Place(int32_t Type, float X, int Syncer = -1)
    {
        CLockable::CLock Guard(m_pServer->GetLock());
        CGTAServerManager& Elements = m_pServer->GetElements();
        Strong<CNetObject> pElement = Strong<CNetObject>::Adopt(Elements.Create(Type));
        pElement->SetPosition({X, 0, 0});
        EXPECT_TRUE(Elements.RegisterNetObject(pElement));
        if (Syncer >= 0)
        {
            CNetMachine* pClient = m_pServer->GetMachines().GetMachine(Syncer);
            pClient->SetPlayerId(pElement->GetId());
            pElement->SetSyncer(pClient, false);
        }
        return pElement->GetId();
    }
    CLogCapture m_Capture;
    uint16_t m_Port = 0;
    std::unique_ptr<CGTAServer> m_pServer;
    Strong<Tarnwell3D::CResource> m_pResource;
    std::thread m_Loop;
};

TEST_F(WorldNetEndToEnd, JoiningClientReceivesTheWorld)
{
    // Set before any client connects: 3 s per minute must arrive as 3000 ms, and forceWeather
    // marks weather 6 as forced.
    ASSERT_TRUE(Run("gta.time.hour = 21 gta.time.minute = 30 gta.forceWeather(6) gta.time.minuteDuration = 3"));
    CProtocolClient Client;
    tConnectOptions Options;
    Options.port = m_Port;
    Options.nickname = "Ann";
    Options.game = kGame;
    ASSERT_TRUE(Client.Connect(Options, kTimeoutMs));
    ASSERT_TRUE(Client.Admit({}, kTimeoutMs));
    // Drops what connecting and admission queued, so the check sees the join and whatever follows
    // it.
    Client.GetQueue().clear();
    ASSERT_TRUE(Client.Join(kTimeoutMs));
    std::vector<uint32_t> Ids;
    for (const tMessage& Message : Client.GetQueue())
        if (Message.id >= MSG_WORLD_CLOCK)
            Ids.push_back(Message.id);
    const std::vector<uint32_t> Expected = {MSG_WORLD_MINUTE_DURATION, MSG_WORLD_CLOCK, MSG_WORLD_WEATHER,
                                            MSG_WORLD_TIMER, MSG_WORLD_SSV_BRIDGE};
    // The script's own clock and weather changes may reach the admitted client first: the network is
    // serviced between passes, so it can be admitted before the pass that sends them.
    Ids.erase(Ids.begin(), std::find(Ids.begin(), Ids.end(), MSG_WORLD_MINUTE_DURATION));
    // Periodic messages may follow the join set, so only the first five from the minute duration
    // on are compared.
    ASSERT_GE(Ids.size(), Expected.size());
    Ids.resize(Expected.size());
    EXPECT_EQ(Ids, Expected);
    // Every minute duration, clock and weather message in the queue is checked, including any the
    // script sent before the join.
    for (const tMessage& Message : Client.GetQueue())
    {
        if (Message.id == MSG_WORLD_MINUTE_DURATION)
        {
            uint32_t Ms = 0;
            EXPECT_TRUE(DecodeMinuteDuration(Message.payload, Ms));
            EXPECT_EQ(Ms, 3000u);
        }
        else if (Message.id == MSG_WORLD_CLOCK)
        {
            tWorldClock Clock;
            EXPECT_TRUE(DecodeWorldClock(Message.payload, Clock));
            EXPECT_EQ(Clock.hour, 21);
            // At least 30, because the clock keeps running while the client joins.
            EXPECT_GE(Clock.minute, 30);
        }
        else if (Message.id == MSG_WORLD_WEATHER)
        {
            bool bForced = false;
            uint8_t Weather = 0;
            EXPECT_TRUE(DecodeWorldWeather(Message.payload, bForced, Weather));
            EXPECT_TRUE(bForced);
            EXPECT_EQ(Weather, 6);
        }
    }
}

// The handler is registered as 'Hello' and the client sends 'hello'. The test expects the handler
// to run and to answer only the sender with 'welcome', the same car and the text with '!'
// appended.
TEST_F(WorldNetEndToEnd, NetworkEventsReachTheScriptAndComeBackWithTheElement)
{
    CProtocolClient Ann, Bob;
    Join(Ann, "Ann");
    Join(Bob, "Bob");
    const int32_t Car = Place(ELEMENT_VEHICLE, 0);
    ASSERT_TRUE(Run("addNetworkHandler('Hello', function(client, car, text)\n"
                    "  print('hello handler got ' .. text .. ' from a client ' .. type(client))\n"
                    "  triggerNetworkEvent('welcome', client, car, text .. '!')\n"
                    "end)"));
    ASSERT_TRUE(Ann.Send(EncodeNetworkEvent({"hello", {ElementValue(Car), StringValue("hi")}})));
    tNetworkEvent Event;
    ASSERT_TRUE(WaitForMessage(Ann, kTimeoutMs,
                               [&](const tMessage& M)
                               { return M.id == MSG_NETWORK_EVENT && DecodeNetworkEvent(M.payload, Event); }))
        << m_Capture.Text();
    EXPECT_EQ(Event.name, "welcome");
    ASSERT_EQ(Event.values.size(), 2u);
    // The car comes back as an element value: tag 6 with the car's id.
    EXPECT_EQ(Event.values[0].tag, 6);
    EXPECT_EQ(Event.values[0].integer, Car);
    EXPECT_EQ(Event.values[1].text, "hi!");
    // The printed line shows that the handler received the client as a Lua userdata.
    EXPECT_NE(m_Capture.Text().find("hello handler got hi from a client userdata"), std::string::npos);
    // Only the sender was answered.
    EXPECT_FALSE(WaitForMessage(Bob, 1000, [](const tMessage& M) { return M.id == MSG_NETWORK_EVENT; }));
}

// Places players at x 0 and 20 for clients 0 and 1. Ann then reports a vehicle at x 30, which is
// 10 units from Bob's player, and Bob should receive it with Ann as syncer.
TEST_F(WorldNetEndToEnd, ClientVehicleBecomesAnElementTheOtherClientReceives)
{
    CProtocolClient Ann, Bob;
    Join(Ann, "Ann");
    Join(Bob, "Bob");
    Place(ELEMENT_PLAYER, 0, 0);
    Place(ELEMENT_PLAYER, 20, 1);
    Bytes Records;
    {
        CLockable::CLock Guard(m_pServer->GetLock());
        // A vehicle built only to produce create and sync records; it is never registered.
        Strong<CNetObject> pModel = Strong<CNetObject>::Adopt(m_pServer->GetElements().Create(ELEMENT_VEHICLE));
        pModel->SetPosition({30, 0, 0});
        CUnlimitedStream Stream;
        ASSERT_TRUE(pModel->WriteCreatePacket(&Stream) && pModel->WriteSyncPacket(&Stream));
        Records.assign(Stream.GetData(), Stream.GetData() + Stream.GetLength());
    }
    // Reference 7 and token 99 are echoed in the result, which also carries the new positive
    // element id.
    ASSERT_TRUE(Ann.Send(EncodeLocalEntity(MSG_LOCAL_VEHICLE, 7, 99, Records)));
    tLocalResult Result;
    ASSERT_TRUE(WaitForMessage(Ann, kTimeoutMs,
                               [&](const tMessage& M)
                               { return M.id == MSG_LOCAL_RESULT && DecodeLocalResult(M.payload, Result); }));
    EXPECT_EQ(Result.type, ELEMENT_VEHICLE);
    EXPECT_EQ(Result.reference, 7);
    EXPECT_EQ(Result.token, 99u);
    ASSERT_GT(Result.id, 0);
    // Waits for an element create message that lists the new id with syncer 0; all other messages
    // are passed over.
    ASSERT_TRUE(WaitForMessage(Bob, kTimeoutMs,
                               [&](const tMessage& M)
                               {
                                   std::vector<tElementCreate> Created;
                                   if (M.id != MSG_ELEMENT_CREATE || !DecodeElementCreate(M.payload, Created))
                                       return false;
                                   for (const tElementCreate& Element : Created)
                                       if (Element.id == Result.id)
                                           return Element.syncer == 0; // Ann syncs it
                                   return false;
                               }));
}
} // namespace
