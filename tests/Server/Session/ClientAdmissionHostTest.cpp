// Admission against a small fake host instead of a whole game server: each connection check with
// its disconnect reason and the checks' order, what an admitted client is sent, the host's part
// of each stage (connecting, admitted, joined, leaving), and a refused peer staying refused.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Engine/MemoryStream.h"
#include "Engine/SecurePassword.h"
#include "Multiplayer/GTAClient.h"
#include "Multiplayer/NetMachines.h"
#include "Network/NetCompatibilityShim.h"
#include "Network/PacketIds.h"
#include "Server/Session/AnticheatList.h"
#include "Server/Services/BanList.h"
#include "Server/Session/ClientAdmission.h"
#include "Server/Services/CVarSystem.h"
#include "Server/Services/ServerSettings.h"
#include "tests/Engine/LogCapture.h"
#include "tests/Network/FakeNetSystem.h"

namespace
{
using Bytes = std::vector<uint8_t>;

// Records the stages it is told of; everything else is plain state the test sets.
class CFakeAdmissionHost : public IAdmissionHost
{
public:
    const tServerSettings& GetSettings() const override { return m_Settings; }
    const Tarnwell3D::CSecurePassword& GetPassword() const override { return m_Password; }
    const CVarSystem& GetCVars() const override { return m_CVars; }
    const std::string& GetServerName() const override { return m_Name; }
    const std::string& GetGameMode() const override { return m_Mode; }
    CBanList& GetBanList() override { return m_Bans; }
    const CAnticheatList& GetAnticheat() const override { return m_Anticheat; }
    // Only game 1 has a name; game 2 maps to null, which the wrong-game cases rely on.
    const char* GetGameName(int32_t Game) const override { return Game == 1 ? "gta:iii" : nullptr; }
    CNetMachines& GetMachines() override { return m_Machines; }
    // Returns a raw new client that the caller takes over, as SetUp does with Adopt.
    CNetMachine* NewMachine() override { return new CGTAClient(&m_Machines, nullptr); }
    bool GetPeerAddress(void* pPeer, char* pszAddress, size_t Size) override
    {
        return m_Network.GetPeerIP(pPeer, pszAddress, Size);
    }
    bool GetPeerAddress(void* pPeer, CIPAddress& Address) override { return m_Network.GetPeerIP(pPeer, Address); }
    void DisconnectPeer(void* pPeer, uint32_t Reason) override { m_Network.DisconnectPeer(pPeer, Reason); }
    void SendToEveryPeer(Packet& Message) override
    {
        m_Network.SendEveryonePacket(&Message, PACKETPRIORITY_LOW, PACKETFLAG_RELIABLE, 0);
    }
    // Returns m_bScriptRefuses; true makes admission refuse the peer with DISCONNECT_BY_SCRIPT.
    bool OnPeerConnecting(const char* pszAddress) override
    {
        m_Stages.push_back(std::string("connecting ") + pszAddress);
        return m_bScriptRefuses;
    }
    void OnClientAdmitted(CNetMachine* pClient) override { m_Stages.push_back("admitted " + pClient->GetName()); }
    void WriteRunningResources(Packet&) const override {}
    void OnClientJoined(CNetMachine* pClient) override { m_Stages.push_back("joined " + pClient->GetName()); }
    const CNetObject* GetPlayerElement(CNetMachine*) const override { return nullptr; }
    // Records the reason as a number, so DISCONNECT_LEFT shows up as "leaving Bob 6".
    void OnClientLeaving(CNetMachine* pClient, uint32_t Reason) override
    {
        m_Stages.push_back("leaving " + pClient->GetName() + " " + std::to_string(Reason));
    }

    tServerSettings m_Settings;
    Tarnwell3D::CSecurePassword m_Password;
    CVarSystem m_CVars;
    std::string m_Name = "Fake";
    std::string m_Mode = "Mode";
    CBanList m_Bans;
    CAnticheatList m_Anticheat;
    bool m_bScriptRefuses = false;
    std::vector<std::string> m_Stages;
    // Order matters: the shim is built from m_pTransport and m_Machines from the shim, so these
    // three members must stay declared in this order.
    CFakeNetSystem* m_pTransport = new CFakeNetSystem; // owned by the shim
    CNetCompatibilityShim m_Network{m_pTransport};
    CNetMachines m_Machines{&m_Network};
};

// The defaults pass every check SetUp configures: protocol 29, no password, nickname Bob, game 1.
struct tRequest
{
    uint32_t m_Protocol = 29;
    uint32_t m_Version[4] = {1, 1, 0, 0}; // the oldest version the fixture admits
    std::string m_Password;
    std::string m_Nickname = "Bob";
    uint8_t m_Game = 1;
};

// Writes little-endian, so 29 gives {29, 0, 0, 0}.
void Put32(Bytes& Out, uint32_t Value)
{
    for (int Shift = 0; Shift < 32; Shift += 8)
        Out.push_back(uint8_t(Value >> Shift));
}

// Layout: protocol, four version parts of 4 bytes each, a password length byte and its text, the
// nickname as a two-byte little-endian length and its text, then the game byte. The default
// request is 4 + 16 + 1 + 2 + 3 + 1 = 27 bytes.
Bytes Encode(const tRequest& Request)
{
    Bytes Out;
    Put32(Out, Request.m_Protocol);
    for (uint32_t Part : Request.m_Version)
        Put32(Out, Part);
    Out.push_back(uint8_t(Request.m_Password.size())); // a 7-bit length: the tests' passwords are short
    Out.insert(Out.end(), Request.m_Password.begin(), Request.m_Password.end());
    Out.push_back(uint8_t(Request.m_Nickname.size()));
    Out.push_back(uint8_t(Request.m_Nickname.size() >> 8));
    Out.insert(Out.end(), Request.m_Nickname.begin(), Request.m_Nickname.end());
    Out.push_back(Request.m_Game);
    return Out;
}

class ClientAdmissionHostTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Host.m_Settings.m_AllowedGames = {1};
        m_Host.m_Settings.m_MinClientVersion[1] = 1; // 1.1.0.0
        m_Host.m_Settings.m_MaxPlayers = 2;
        // Adopt takes over the raw client that NewMachine returns.
        Strong<CNetMachine> pConsole = Strong<CNetMachine>::Adopt(m_Host.NewMachine());
        pConsole->SetName("Console");
        pConsole->SetConsole(true);
        // With the console named Console, the refusal of both "CONSOLE" and "console" shows the
        // in-use check ignores case.
        m_Host.m_Machines.AddMachine(CNetMachines::kConsoleIndex, pConsole.Get(), nullptr);
    }

    template <typename T> using Strong = Tarnwell3D::Strong<T>;

    // Each number's peer handle is the address of its own byte in m_Peers, distinct for 0 to 31.
    void* Peer(int Number) { return &m_Peers[Number]; }
    // The transport's new peer, then its connection request, answered in full.
    void Connect(int Number, const tRequest& Request)
    {
        Send(Number, Request);
        WaitForPasswordChecks();
    }
    // The connection request as it arrives; a password check may still be running after it.
    void Send(int Number, const tRequest& Request)
    {
        // The transport learns of the peer first, so admission can look up the peer's address.
        m_Host.m_pTransport->Connect(Peer(Number));
        // When admission refuses the peer at connect, no request is sent, as with a refusing
        // script.
        if (!m_Admission.OnPlayerConnect(Peer(Number)))
            return;
        const Bytes Payload = Encode(Request);
        // pStream keeps the memory stream alive while ProcessConnect reads it.
        Tarnwell3D::Strong<Tarnwell3D::Stream> pStream = Tarnwell3D::Strong<Tarnwell3D::Stream>::Adopt(
            new Tarnwell3D::CMemoryStream(Payload.data(), Payload.size()));
        m_Admission.ProcessConnect(Peer(Number), pStream.Get());
    }
    // The passes that come while the checker thread works on the join passwords.
    void WaitForPasswordChecks()
    {
        // Polls every millisecond to give the checker thread time, and completes finished checks
        // in each pass. The loop ends only once no check is left, so a stuck check hangs the test
        // here.
        while (m_Admission.HasPasswordChecks())
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            m_Admission.FinishPasswordChecks();
        }
    }
    CNetMachine* Client(int Number) { return m_Host.m_Machines.GetMachineFromPeer(Peer(Number)); }
    // The reason of the peer's last disconnect, or 0.
    uint32_t DisconnectReason(int Number)
    {
        // The last matching entry wins; a peer that was never disconnected gives 0.
        uint32_t Reason = 0;
        for (const auto& Disconnect : m_Host.m_pTransport->m_Disconnects)
            if (Disconnect.first == Peer(Number))
                Reason = Disconnect.second;
        return Reason;
    }
    std::vector<uint32_t> SentIds(int Number)
    {
        std::vector<uint32_t> Ids;
        // Kept in send order, so expectations check the order of packets as well as which were
        // sent.
        for (const auto& Sent : m_Host.m_pTransport->m_Sent)
            if (Sent.peer == Peer(Number))
                Ids.push_back(Sent.Id());
        return Ids;
    }

    CLogCapture m_Capture;
    CFakeAdmissionHost m_Host;
    CClientAdmission m_Admission{m_Host};
    // Only the addresses of these 32 bytes are used, as peer handles.
    char m_Peers[32] = {};
};

// warning is a substring searched for in the captured log.
struct RefusalCase
{
    const char* name;
    tRequest request;
    uint32_t reason;
    const char* warning;
};

// The lambdas capture nothing, so they convert to this function pointer; each case is the default
// request with one change applied.
tRequest With(void (*Change)(tRequest&))
{
    tRequest Request;
    Change(Request);
    return Request;
}

// Each request fails exactly one check; where two would fail, the earlier check decides.
const RefusalCase kRefusals[] = {
    {"OldProtocol", With([](tRequest& r) { r.m_Protocol = 28; }), DISCONNECT_UNSUPPORTED_CLIENT,
     "CONNECT: 1.2.3.4 (28) revoked connection [UNSUPPORTED CLIENT]"},
    {"OlderVersion",
     With(
         [](tRequest& r)
         {
             r.m_Version[1] = 0;
             r.m_Version[2] = 9;
         }),
     DISCONNECT_UNSUPPORTED_CLIENT, "CONNECT: 1.2.3.4 revoked connection [UNSUPPORTED CLIENT]"},
    {"WrongPassword", With([](tRequest& r) { r.m_Password = "guess"; }), DISCONNECT_WRONG_PASSWORD,
     "revoked connection [WRONG PASSWORD]"},
    {"EmptyNickname", With([](tRequest& r) { r.m_Nickname = ""; }), DISCONNECT_INVALID_NICKNAME,
     "revoked connection [INVALID NICKNAME]"},
    {"LongNickname", With([](tRequest& r) { r.m_Nickname = std::string(32, 'a'); }), DISCONNECT_INVALID_NICKNAME,
     "revoked connection [INVALID NICKNAME]"},
    {"WrongGameNamesTheNickname", With([](tRequest& r) { r.m_Game = 2; }), DISCONNECT_WRONG_GAME,
     "CONNECT: Bob revoked connection [WRONG GAME]"},
    {"ConsoleNameInUse", With([](tRequest& r) { r.m_Nickname = "CONSOLE"; }), DISCONNECT_NICKNAME_IN_USE,
     "CONNECT: CONSOLE revoked connection [NICKNAME IN USE]"},
    {"WrongGameBeforeNameInUse",
     With(
         [](tRequest& r)
         {
             // Lowercase console with game 2 would fail two checks; the game check runs first, so
             // the reason is wrong game.
             r.m_Nickname = "console";
             r.m_Game = 2;
         }),
     DISCONNECT_WRONG_GAME, "revoked connection [WRONG GAME]"},
};

// Gives the refusal cases the same fixture the single tests use.
class ClientAdmissionRefusalTest : public ClientAdmissionHostTest, public testing::WithParamInterface<RefusalCase>
{
};

TEST_P(ClientAdmissionRefusalTest, RefusesWithTheReasonAndNoRecord)
{
    // Cases without a password of their own get the right one, so only the intended check fails.
    m_Host.m_Password.SetPassword("secret");
    tRequest Request = GetParam().request;
    if (Request.m_Password.empty())
        Request.m_Password = "secret";
    Connect(0, Request);
    EXPECT_EQ(DisconnectReason(0), GetParam().reason);
    EXPECT_EQ(Client(0), nullptr);
    // A refused peer reaches only the connecting stage, and the host never hears that it was
    // admitted.
    EXPECT_EQ(m_Host.m_Stages, std::vector<std::string>({"connecting 1.2.3.4"}));
    EXPECT_NE(m_Capture.Text().find(GetParam().warning), std::string::npos) << m_Capture.Text();
}

INSTANTIATE_TEST_SUITE_P(Checks, ClientAdmissionRefusalTest, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<RefusalCase>& Info) { return std::string(Info.param.name); });

// Protocol 28 alone would be refused as an unsupported client, so a banned reason shows the ban
// check runs first.
TEST_F(ClientAdmissionHostTest, BannedAddressIsRefusedBeforeAnythingIsRead)
{
    m_Host.m_Bans.Ban("1.2.3.4", 0, 0);
    Connect(0, With([](tRequest& r) { r.m_Protocol = 28; }));
    EXPECT_EQ(DisconnectReason(0), uint32_t(DISCONNECT_BANNED));
    EXPECT_NE(m_Capture.Text().find("CONNECT: 1.2.3.4 revoked connection [BANNED]"), std::string::npos);
}

// The bcrypt check must not hold up the pass that received the request: the client is admitted
// in a later pass, and a peer that leaves meanwhile is simply forgotten.
TEST_F(ClientAdmissionHostTest, ThePasswordIsCheckedOffThePassThatReceivedIt)
{
    m_Host.m_Password.SetPassword("secret");
    tRequest Request;
    Request.m_Password = "secret";
    // Sent without waiting: there is no client yet, and a check is pending.
    Send(0, Request);
    EXPECT_EQ(Client(0), nullptr);
    EXPECT_TRUE(m_Admission.HasPasswordChecks());
    Send(1, With(
                [](tRequest& r)
                {
                    r.m_Password = "secret";
                    r.m_Nickname = "Carol";
                }));
    // Peer 1 leaves while its check is pending. Afterwards it is not admitted and gets no
    // disconnect of its own.
    m_Admission.OnPlayerDisconnect(Peer(1), DISCONNECT_LEFT);
    WaitForPasswordChecks();
    ASSERT_NE(Client(0), nullptr);
    EXPECT_EQ(Client(1), nullptr);
    EXPECT_EQ(DisconnectReason(1), 0u);
}

// More guesses than the checker queues: none is lost, each gets its answer.
TEST_F(ClientAdmissionHostTest, GuessesBeyondTheCheckerQueueAreAnsweredInTurn)
{
    m_Host.m_Password.SetPassword("secret");
    // Four more wrong guesses than the checker holds waiting, each from its own peer.
    constexpr int kGuesses = static_cast<int>(Tarnwell3D::CPasswordChecker::kMaxWaiting) + 4;
    for (int Number = 0; Number < kGuesses; ++Number)
        Send(Number, With([](tRequest& r) { r.m_Password = "guess"; }));
    WaitForPasswordChecks();
    for (int Number = 0; Number < kGuesses; ++Number)
        EXPECT_EQ(DisconnectReason(Number), uint32_t(DISCONNECT_WRONG_PASSWORD)) << Number;
}

TEST_F(ClientAdmissionHostTest, AdmitsIntoTheLowestSlotAndSendsTheJoiningData)
{
    Connect(0, tRequest());
    CNetMachine* pClient = Client(0);
    ASSERT_NE(pClient, nullptr);
    // The client takes slot 0 even with the console already added.
    EXPECT_EQ(pClient->GetIndex(), 0);
    EXPECT_EQ(pClient->GetGameName(), "gta:iii");
    EXPECT_EQ(DisconnectReason(0), 0u);
    EXPECT_EQ(m_Host.m_Stages, std::vector<std::string>({"connecting 1.2.3.4", "admitted Bob"}));
    EXPECT_EQ(SentIds(0), std::vector<uint32_t>({PACKET_CVARS, PACKET_CONNECT_ACCEPTED, PACKET_GAME_MODE,
                                                 PACKET_SERVER_NAME, PACKET_CLIENT_LIST}));
}

TEST_F(ClientAdmissionHostTest, FullServerRefusesTheThirdClient)
{
    // Only two players are allowed, so C is the one turned away.
    Connect(0, With([](tRequest& r) { r.m_Nickname = "A"; }));
    Connect(1, With([](tRequest& r) { r.m_Nickname = "B"; }));
    Connect(2, With([](tRequest& r) { r.m_Nickname = "C"; }));
    EXPECT_NE(Client(1), nullptr);
    EXPECT_EQ(Client(2), nullptr);
    EXPECT_EQ(DisconnectReason(2), uint32_t(DISCONNECT_SERVER_FULL));
    // The server-full line names the nickname, not the address.
    EXPECT_NE(m_Capture.Text().find("CONNECT: C revoked connection [SERVER FULL]"), std::string::npos);
}

TEST_F(ClientAdmissionHostTest, PeerRefusedByAScriptStaysRefused)
{
    m_Host.m_bScriptRefuses = true;
    m_Host.m_pTransport->Connect(Peer(0));
    // OnPlayerConnect returns false when the host's script refuses the peer.
    EXPECT_FALSE(m_Admission.OnPlayerConnect(Peer(0)));
    EXPECT_EQ(DisconnectReason(0), uint32_t(DISCONNECT_BY_SCRIPT));
    const Bytes Payload = Encode(tRequest());
    Tarnwell3D::Strong<Tarnwell3D::Stream> pStream =
        Tarnwell3D::Strong<Tarnwell3D::Stream>::Adopt(new Tarnwell3D::CMemoryStream(Payload.data(), Payload.size()));
    m_Admission.ProcessConnect(Peer(0), pStream.Get()); // a request already in flight
    // A request that arrives after the refusal still admits nothing.
    EXPECT_EQ(Client(0), nullptr);
}

TEST_F(ClientAdmissionHostTest, JoinAndDepartureReachTheHostInOrder)
{
    Connect(0, tRequest());
    CNetMachine* pClient = Client(0);
    ASSERT_NE(pClient, nullptr);
    // Marks the client joined and sends PACKET_JOIN_COMPLETE as the last packet to it.
    m_Admission.ProcessJoinedGame(pClient);
    EXPECT_TRUE(pClient->IsJoined());
    EXPECT_EQ(SentIds(0).back(), uint32_t(PACKET_JOIN_COMPLETE));

    // Cleared so the packets sent for the departure are counted on their own.
    m_Host.m_pTransport->m_Sent.clear();
    m_Admission.OnPlayerDisconnect(Peer(0), DISCONNECT_LEFT);
    EXPECT_EQ(Client(0), nullptr);
    // The count is back to 0, so the console machine is not counted as a player.
    EXPECT_EQ(m_Host.m_Machines.GetPlayerCount(), 0);
    EXPECT_EQ(m_Host.m_Stages,
              std::vector<std::string>({"connecting 1.2.3.4", "admitted Bob", "joined Bob", "leaving Bob 6"}));
    ASSERT_EQ(m_Host.m_pTransport->m_Sent.size(), 1u);
    // The only packet sent for the departure is PACKET_CLIENT_REMOVE.
    EXPECT_EQ(m_Host.m_pTransport->m_Sent[0].Id(), uint32_t(PACKET_CLIENT_REMOVE));
}
} // namespace
