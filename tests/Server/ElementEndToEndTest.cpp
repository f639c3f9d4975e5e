// End to end, elements over loopback: the real game server (ENet, single- and multithreaded
// network) runs its main loop on a thread of the test, and protocol test clients join it. The test
// places player elements directly, under the server lock, as spawning will once scripts can.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "Engine/ElementChunk.h"
#include "Engine/MemoryStream.h"
#include "Server/Elements/Player.h"
#include "Server/ServerComposition.h"
#include "Server/App/ServerConfiguration.h"
#include "tests/Engine/LogCapture.h"
#include "tests/Server/ProtocolWait.h"
#include "tests/Server/ServerProcessTools.h"
#include "tools/ProtocolClient/ElementMessages.h"
#include "tools/ProtocolClient/ProtocolClient.h"

namespace
{
using namespace ProtoClient;
using namespace Tarnwell3D;

// Used for joins and for every wait on a message.
constexpr int kTimeoutMs = 10000; // generous: the machine is shared
// Must match the game named in the configuration below.
constexpr uint8_t kGame = 3;      // gta:sa

// The parameter chooses multithreaded (true) or single-threaded networking in the server
// configuration.
class ElementEndToEnd : public testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        // A fresh free port for each test, so the tests do not collide on one port.
        m_Port = FindFreePort();
        const std::string Text = "<server><bindip>127.0.0.1</bindip><port>" + std::to_string(m_Port) +
                                 "</port><httpserver>false</httpserver><game>gta:sa</game>"
                                 "<streaminterval>500</streaminterval><multithreaded>" +
                                 (GetParam() ? "true" : "false") + "</multithreaded></server>";
        // Adopt takes over the new stream's reference, so the stream is released with pStream.
        Strong<Stream> pStream = Strong<Stream>::Adopt(new CMemoryStream(Text.data(), Text.size()));
        std::unique_ptr<CElementChunk> pRoot(CElementChunk::Load(pStream.Get()));
        ASSERT_TRUE(pRoot);
        m_pServer = ComposeServer(Context::Get());
        ASSERT_TRUE(m_pServer->ParseConfig(CServerConfiguration(pRoot.get())));
        ASSERT_TRUE(m_pServer->StartServer()) << m_Capture.Text();
        // The loop runs on its own thread until TearDown asks it to stop.
        m_Loop = std::thread([this] { m_pServer->MainLoop(); });
    }
    // Stopping must come before joining, or the join would wait on a loop that never ends. Both
    // steps are guarded because SetUp may have failed before the server or thread was made.
    void TearDown() override
    {
        if (m_pServer)
            m_pServer->RequestStop();
        if (m_Loop.joinable())
            m_Loop.join();
        m_pServer.reset();
    }

    // An assertion failure here only leaves this helper; the test continues after the failure is
    // recorded.
    void Join(CProtocolClient& Client, const std::string& Nickname)
    {
        ASSERT_TRUE(JoinServer(Client, m_Port, Nickname, kGame, kTimeoutMs));
    }

    // Runs the action on the server's elements while the main loop is held.
    template <typename F> void WithServer(F Action)
    {
        // The server lock is held for the whole action, so the main loop cannot run on these
        // elements meanwhile.
        CLockable::CLock Guard(m_pServer->GetLock());
        Action(*m_pServer, m_pServer->GetElements());
    }

    // Gives the client in the slot a player element at the position, synced by that client.
    int32_t SpawnPlayer(int Slot, float X)
    {
        int32_t Id = -1;
        WithServer(
            [&](CGTAServer& Server, CGTAServerManager& Elements)
            {
                Strong<CNetObject> pPlayer = Strong<CNetObject>::Adopt(Elements.Create(ELEMENT_PLAYER));
                pPlayer->SetPosition({X, 0, 0});
                ASSERT_TRUE(Elements.RegisterNetObject(pPlayer));
                CNetMachine* pClient = Server.GetMachines().GetMachine(Slot);
                // Ties the slot's machine to the new player id before the player is handed to that
                // machine to sync.
                pClient->SetPlayerId(pPlayer->GetId());
                pPlayer->SetSyncer(pClient, false);
                Id = pPlayer->GetId();
            });
        return Id;
    }

    // Pumps the client until Predicate holds for a message (which is taken off the queue).
    template <typename P> static bool WaitUntil(CProtocolClient& Client, P Predicate)
    {
        return WaitForMessage(Client, kTimeoutMs, Predicate);
    }
    // False for any other message or a payload that fails to decode; true if any record in the
    // create message has the id.
    static bool Creates(const tMessage& Message, int32_t Id)
    {
        std::vector<tElementCreate> Elements;
        if (Message.id != MSG_ELEMENT_CREATE || !DecodeElementCreate(Message.payload, Elements))
            return false;
        for (const tElementCreate& Element : Elements)
            if (Element.id == Id)
                return true;
        return false;
    }
    static bool Deletes(const tMessage& Message, int32_t Id)
    {
        std::vector<int32_t> Ids;
        // True only for a delete message that decodes and lists the id.
        return Message.id == MSG_ELEMENT_DELETE && DecodeElementDelete(Message.payload, Ids) &&
               std::find(Ids.begin(), Ids.end(), Id) != Ids.end();
    }
    // Whether the client received anything about the element within the time.
    static bool Hears(CProtocolClient& Client, int Milliseconds, std::function<bool(const tMessage&)> Predicate)
    {
        // Polls in 5 ms pumps until the time runs out. Messages stay on the queue, so each pump
        // scans the whole queue again.
        for (auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(Milliseconds);
             std::chrono::steady_clock::now() < End;)
        {
            Client.Pump(5);
            for (const tMessage& Message : Client.GetQueue())
                if (Predicate(Message))
                    return true;
        }
        return false;
    }
    // The client moves its own player.
    static void SendPosition(CProtocolClient& Client, int32_t PlayerId, float X, float Y)
    {
        tPlayerSync Sync;
        Sync.position[0] = X;
        Sync.position[1] = Y;
        // One player record holding the position; other sync fields keep their defaults.
        Client.Send(EncodeSync({{ELEMENT_PLAYER, PlayerId, EncodePlayerSyncBody(Sync)}}), 1);
    }

    CLogCapture m_Capture;
    uint16_t m_Port = 0;
    std::unique_ptr<CGTAServer> m_pServer;
    std::thread m_Loop;
};

TEST_P(ElementEndToEnd, PlayersStreamByDistanceWithHysteresisAndByDimension)
{
    CProtocolClient A, B;
    Join(A, "Alice");
    Join(B, "Bob");
    const int32_t PlayerA = SpawnPlayer(0, 0);
    const int32_t PlayerB = SpawnPlayer(1, 50);
    // A first sees B's player created at distance 50, then the message about its own player.
    ASSERT_TRUE(WaitUntil(A, [&](const tMessage& M) { return Creates(M, PlayerB); }));
    ASSERT_TRUE(WaitUntil(A,
                          [&](const tMessage& M)
                          {
                              int32_t Id;
                              return M.id == MSG_PLAYER && DecodePlayer(M.payload, Id) && Id == PlayerA;
                          }));

    // A stream-in at 50 and a stay at 150 and 250 bound the two distances. The out distance lies
    // above 150 and the in distance below it, so 150 keeps B in.
    SendPosition(B, PlayerB, 150, 0); // between the distances: stays
    // 1200 ms covers more than two of the 500 ms streaming passes.
    EXPECT_FALSE(Hears(A, 1200, [&](const tMessage& M) { return Deletes(M, PlayerB); }));
    SendPosition(B, PlayerB, 250, 0);
    ASSERT_TRUE(WaitUntil(A, [&](const tMessage& M) { return Deletes(M, PlayerB); }));
    // Once out, B at 150 is beyond the in distance, so it is not created again.
    SendPosition(B, PlayerB, 150, 0); // between the distances again: stays out
    EXPECT_FALSE(Hears(A, 1200, [&](const tMessage& M) { return Creates(M, PlayerB); }));
    SendPosition(B, PlayerB, 20, 0);
    ASSERT_TRUE(WaitUntil(A, [&](const tMessage& M) { return Creates(M, PlayerB); }));

    // Moving B's player into dimension 4 streams it out for A with no change in position.
    WithServer([&](CGTAServer&, CGTAServerManager& Elements) { Elements.FromId(PlayerB)->SetDimension(4); });
    ASSERT_TRUE(WaitUntil(A, [&](const tMessage& M) { return Deletes(M, PlayerB); }));
}

TEST_P(ElementEndToEnd, SyncReachesTheOtherClientBitExactAndNeverEchoes)
{
    CProtocolClient A, B;
    Join(A, "Alice");
    Join(B, "Bob");
    const int32_t PlayerA = SpawnPlayer(0, 0);
    const int32_t PlayerB = SpawnPlayer(1, 10);
    ASSERT_TRUE(WaitUntil(B, [&](const tMessage& M) { return Creates(M, PlayerA); }));
    ASSERT_TRUE(WaitUntil(A, [&](const tMessage& M) { return Creates(M, PlayerB); }));

    // Distinct values in several fields, so any change in the relayed body would show.
    tPlayerSync Sync;
    Sync.position[0] = 1.5f;
    Sync.position[1] = -2.25f;
    Sync.heading = 0.75f;
    Sync.health = 42;
    Sync.weapon = 31;
    const Bytes Body = EncodePlayerSyncBody(Sync);
    A.Send(EncodeSync({{ELEMENT_PLAYER, PlayerA, Body}}), 1);
    ASSERT_TRUE(WaitUntil(B,
                          [&](const tMessage& M)
                          {
                              std::vector<tElementRecord> Records;
                              if (M.id != MSG_SYNC || !DecodeRecords(M.payload, Records))
                                  return false;
                              for (const tElementRecord& Record : Records)
                                  if (Record.id == PlayerA && Record.body == Body)
                                      return true;
                              return false;
                          }));
    // A must hear no sync about its own player within 500 ms, which covers one streaming pass.
    EXPECT_FALSE(Hears(A, 500,
                       [&](const tMessage& M)
                       {
                           std::vector<tElementRecord> Records;
                           if (M.id != MSG_SYNC || !DecodeRecords(M.payload, Records))
                               return false;
                           for (const tElementRecord& Record : Records)
                               if (Record.id == PlayerA)
                                   return true;
                           return false;
                       }));
}

TEST_P(ElementEndToEnd, LeavingSyncerHandsOverAndTransientElementsGo)
{
    CProtocolClient A, B;
    Join(A, "Alice");
    Join(B, "Bob");
    SpawnPlayer(0, 0);
    const int32_t PlayerB = SpawnPlayer(1, 10);
    int32_t Vehicle = -1;
    int32_t Transient = -1;
    WithServer(
        [&](CGTAServer&, CGTAServerManager& Elements)
        {
            Strong<CNetObject> pVehicle = Strong<CNetObject>::Adopt(Elements.Create(ELEMENT_VEHICLE));
            pVehicle->SetPosition({5, 0, 0});
            Elements.RegisterNetObject(pVehicle);
            Vehicle = pVehicle->GetId();
            Strong<CNetObject> pObject = Strong<CNetObject>::Adopt(Elements.Create(ELEMENT_OBJECT));
            pObject->SetPosition({5, 0, 0});
            pObject->SetFlag(NETOBJECT_TRANSIENT, true);
            // Machine 1 is B's slot, so only A ever holds the transient object.
            pObject->SetExistsFor(Elements.GetMachines()->GetMachine(1), false); // A alone holds it
            Elements.RegisterNetObject(pObject);
            Transient = pObject->GetId();
        });
    ASSERT_TRUE(WaitUntil(B, [&](const tMessage& M) { return Creates(M, Vehicle); }));
    WithServer([&](CGTAServer& Server, CGTAServerManager& Elements)
               { EXPECT_EQ(Elements.FromId(Vehicle)->GetSyncer(), Server.GetMachines().GetMachine(0)); });
    A.Disconnect();
    // After A leaves, B is told the transient object is deleted.
    ASSERT_TRUE(WaitUntil(B, [&](const tMessage& M) { return Deletes(M, Transient); }));
    ASSERT_TRUE(WaitUntil(B,
                          [&](const tMessage& M)
                          {
                              int32_t Id, Syncer;
                              // Syncer value 1 is B's slot, so the vehicle's sync has passed from
                              // A to B.
                              return M.id == MSG_ELEMENT_SYNCER && DecodeElementValue(M.payload, Id, Syncer) &&
                                     Id == Vehicle && Syncer == 1;
                          }));
    WithServer(
        [&](CGTAServer&, CGTAServerManager& Elements)
        {
            // The transient object is gone from the server, while B's player remains.
            EXPECT_EQ(Elements.FromId(Transient), nullptr);
            EXPECT_NE(Elements.FromId(PlayerB), nullptr);
        });
}

// Each test runs once per network mode and is named by it.
INSTANTIATE_TEST_SUITE_P(NetworkModes, ElementEndToEnd, testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Multithreaded" : "SingleThreaded"); });

} // namespace
