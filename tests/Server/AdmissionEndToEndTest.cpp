// End-to-end admission and departure: the built server in a folder of its own, driven over loopback
// by the protocol test client, once with the single-threaded and once with the multithreaded network.
#include <enet/enet.h>
#include <functional>

#include "Engine/MD5.h"
#include "tests/Server/ServerProcess.h"
#include "tools/ProtocolClient/ProtocolClient.h"
#include "tools/ProtocolClient/WorldMessages.h"

namespace
{
using namespace ProtoClient;

// This is the limit for every connect and wait here, including the deadlines in WaitForMessages
// and CBarePeer::Connect.
constexpr int kTimeoutMs = 10000; // generous: the machine is shared
constexpr uint8_t kGame = 2;      // gta:vc
// This text is written to handling.cfg in the server's folder and hashed by Digests, in both cases
// without its terminating NUL.
const char kFileContent[] = "handling data the client must prove";

// Every suite below runs once per flag. The name generators drop the leading dash.
const std::string kNetworkModes[] = {"-disablemultithreaded", "-multithreaded"};

// The server in one network mode, with a password, a minimum client version and one anticheat file.
class AdmissionServer : public ServerProcess
{
protected:
    // The command-line flag that picks the network mode.
    virtual const char* Mode() const = 0;

    // Builds the config around a fresh port, with Extra appended, then starts the server and waits
    // until it is listening. This way each test's first connect finds a bound socket.
    void StartServer(int MaxPlayers = 8, const std::string& Extra = "")
    {
        // The port is chosen before the config is written because the same value goes into the
        // config and, through Options and CBarePeer::Connect, to every client.
        m_Port = FindFreePort();
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the server reads its anticheat list.
        std::ofstream(m_Folder + "/handling.cfg") << kFileContent;
        // The tests check these values on the wire. The password matches Options, and the gravity
        // cvar and the data/handling.cfg path come back in the admission messages. The names come
        // back as text messages, and maxplayers returns in the client list.
        WriteConfig("<bindip>127.0.0.1</bindip><port>" + std::to_string(m_Port) + "</port><httpport>" +
                    std::to_string(FindFreePort()) + "</httpport><httpserver>false</httpserver>" + "<maxplayers>" +
                    std::to_string(MaxPlayers) + "</maxplayers><game>gta:vc</game>" +
                    "<servername>E2E</servername><gamemode>Tests</gamemode><password>secret</password>" +
                    "<minclientversion>1.1.0.0</minclientversion><cvar name=\"gravity\" value=\"0.008\"/>" +
                    "<anticheat><file path=\"data/handling.cfg\" src=\"handling.cfg\"/></anticheat>" + Extra);
        Start({"-noinput", Mode()}, false);
        ASSERT_TRUE(WaitForConsole("Server is now listening on port", 10s)) << Console();
    }

    tConnectOptions Options(const std::string& Nickname) const
    {
        tConnectOptions Result;
        Result.port = m_Port;
        Result.nickname = Nickname;
        Result.game = kGame;
        Result.password = "secret";
        Result.version[1] = 1;
        return Result;
    }

    // Computes the MD5 of kFileContent as four little-endian 32-bit words, so bytes b0 to b3 give
    // b0 | b1<<8 | b2<<16 | b3<<24. The last byte is widened to uint32_t first because a byte
    // promoted to int and shifted by 24 could reach the sign bit.
    static std::vector<std::vector<uint32_t>> Digests()
    {
        Tarnwell3D::CMD5Hash Hash;
        Hash.AddBytes(reinterpret_cast<const uint8_t*>(kFileContent), sizeof(kFileContent) - 1);
        uint8_t Digest[16];
        Hash.Final(Digest);
        std::vector<uint32_t> Words(4);
        for (int i = 0; i < 4; ++i)
            Words[i] =
                Digest[i * 4] | Digest[i * 4 + 1] << 8 | Digest[i * 4 + 2] << 16 | uint32_t(Digest[i * 4 + 3]) << 24;
        // The outer vector holds one digest list per file in the anticheat request, and the config
        // names a single file.
        return {Words};
    }

    // Connects, proves the file and joins; the queue is left empty.
    void JoinAs(CProtocolClient& Client, const std::string& Nickname)
    {
        // The steps run in this order: connect, file proof through Admit, client list, join. The
        // join must come after the proof, because a join sent earlier is dropped. Clearing the
        // queue makes a later WaitFor see only what arrives after the join.
        ASSERT_TRUE(Client.Connect(Options(Nickname), kTimeoutMs)) << Nickname;
        ASSERT_TRUE(Client.Admit(Digests(), kTimeoutMs)) << Nickname << "\n" << Console();
        ASSERT_TRUE(Client.WaitFor(MSG_CLIENT_LIST, nullptr, kTimeoutMs)) << Nickname;
        ASSERT_TRUE(Client.Join(kTimeoutMs)) << Nickname;
        Client.GetQueue().clear();
    }

    uint16_t m_Port = 0;
};

class AdmissionEndToEnd : public AdmissionServer, public testing::WithParamInterface<std::string>
{
protected:
    const char* Mode() const override { return GetParam().c_str(); }
};

// Pumps until the client holds at least Count messages.
bool WaitForMessages(CProtocolClient& Client, size_t Count)
{
    // Pumps in 5 ms slices until the queue reaches Count or the deadline passes. The queue may end
    // up holding more than Count.
    for (auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
         Client.GetQueue().size() < Count && std::chrono::steady_clock::now() < End;)
        Client.Pump(5);
    return Client.GetQueue().size() >= Count;
}

// A plain ENet connection to the server that sends only what the test asks, and can leave at the
// transport level without announcing it.
class CBarePeer
{
public:
    // Creates a client-side host with no bound address, one peer, 255 channels and no bandwidth
    // limits. The range coder is enabled because the two ends of an ENet connection must agree on
    // compression.
    CBarePeer() : m_pHost(enet_host_create(nullptr, 1, 255, 0, 0))
    {
        if (m_pHost != nullptr)
            enet_host_compress_with_range_coder(m_pHost);
    }
    ~CBarePeer()
    {
        if (m_pHost != nullptr)
            enet_host_destroy(m_pHost);
    }
    CBarePeer(const CBarePeer&) = delete;
    CBarePeer& operator=(const CBarePeer&) = delete;

    bool Connect(uint16_t Port)
    {
        ENetAddress Address;
        enet_address_set_host(&Address, "127.0.0.1");
        Address.port = Port;
        // Fails if the host was not created or ENet gives no peer. Otherwise it services the host
        // until the connect event arrives or the deadline passes, ignoring any other event.
        if (m_pHost == nullptr || (m_pPeer = enet_host_connect(m_pHost, &Address, 255, 0)) == nullptr)
            return false;
        ENetEvent Event;
        for (auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
             std::chrono::steady_clock::now() < End;)
            if (enet_host_service(m_pHost, &Event, 5) > 0 && Event.type == ENET_EVENT_TYPE_CONNECT)
                return true;
        return false;
    }
    void Send(const Bytes& Message)
    {
        // Packets are reliable and sent on channel 0, so messages sent one after another arrive in
        // order. The flush puts each packet on the wire without waiting for the next service call.
        enet_peer_send(m_pPeer, 0, enet_packet_create(Message.data(), Message.size(), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(m_pHost);
    }
    // Game messages received within the time (each is dropped).
    int CountReceived(int Milliseconds)
    {
        int Received = 0;
        ENetEvent Event;
        for (auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(Milliseconds);
             std::chrono::steady_clock::now() < End;)
            if (enet_host_service(m_pHost, &Event, 5) > 0 && Event.type == ENET_EVENT_TYPE_RECEIVE)
            {
                ++Received;
                enet_packet_destroy(Event.packet);
            }
        return Received;
    }
    // Leaves at the transport level, with the given reason and no PACKET_DISCONNECT.
    void Leave(uint32_t Reason)
    {
        // This only queues a graceful disconnect carrying Reason. The host has to be serviced for
        // it to go out, which is why the 200 ms of servicing follows.
        enet_peer_disconnect(m_pPeer, Reason);
        CountReceived(200); // lets the disconnect go out
    }

private:
    ENetHost* m_pHost;
    ENetPeer* m_pPeer = nullptr;
};

std::vector<uint32_t> Ids(const std::deque<tMessage>& Queue)
{
    std::vector<uint32_t> Result;
    for (const tMessage& Message : Queue)
        Result.push_back(Message.id);
    return Result;
}

TEST_P(AdmissionEndToEnd, JoinSendsEveryMessageInOrder)
{
    StartServer();
    CProtocolClient Client;
    ASSERT_TRUE(Client.Connect(Options("Alice"), kTimeoutMs));
    // Connecting without the file proof already yields six admission messages, in exactly this
    // order.
    ASSERT_TRUE(WaitForMessages(Client, 6)) << Console();
    const std::vector<uint32_t> kAdmission = {MSG_ANTICHEAT, MSG_CVARS,       MSG_CONNECT_ACCEPTED,
                                              MSG_GAME_MODE, MSG_SERVER_NAME, MSG_CLIENT_LIST};
    EXPECT_EQ(Ids(Client.GetQueue()), kAdmission);

    std::deque<tMessage>& Queue = Client.GetQueue();
    std::vector<std::string> Paths;
    ASSERT_TRUE(DecodeAnticheatRequest(Queue[0].payload, Paths));
    EXPECT_EQ(Paths, std::vector<std::string>{"data/handling.cfg"});
    std::vector<std::pair<std::string, std::string>> CVars;
    ASSERT_TRUE(DecodeCvars(Queue[1].payload, CVars));
    EXPECT_EQ(CVars, (std::vector<std::pair<std::string, std::string>>{{"gravity", "0.008"}}));
    tConnectAccepted Accepted;
    ASSERT_TRUE(DecodeConnectAccepted(Queue[2].payload, Accepted));
    EXPECT_EQ(Accepted.index, 0);
    EXPECT_EQ(Accepted.syncInterval, 30);
    EXPECT_EQ(Accepted.syncMethod, 1);
    std::string Text;
    ASSERT_TRUE(DecodeText(Queue[3].payload, Text));
    EXPECT_EQ(Text, "Tests");
    ASSERT_TRUE(DecodeText(Queue[4].payload, Text));
    EXPECT_EQ(Text, "E2E");
    uint16_t MaxPlayers = 0;
    std::vector<tMachineRecord> Clients;
    ASSERT_TRUE(DecodeClientList(Queue[5].payload, MaxPlayers, Clients));
    EXPECT_EQ(MaxPlayers, 8);
    // There are two records: Alice at index 0, and the server console at index 255 with its
    // console flag set.
    ASSERT_EQ(Clients.size(), 2u);
    EXPECT_EQ(Clients[0].index, 0u);
    EXPECT_EQ(Clients[0].name, "Alice");
    EXPECT_EQ(Clients[0].game, kGame);
    EXPECT_EQ(Clients[1].index, 255u);
    EXPECT_EQ(Clients[1].name, "Console");
    EXPECT_TRUE(Clients[1].console);
    Queue.clear();

    // Nothing but the file proof is accepted before it: this early join must be dropped.
    EXPECT_FALSE(Client.Join(300));
    // The proof and then the joined-game message are sent by hand, so the test controls exactly
    // what the server receives.
    ASSERT_TRUE(Client.Send(EncodeAnticheat(Digests())));
    ASSERT_TRUE(Client.Send(EncodeJoinedGame()));
    ASSERT_TRUE(WaitForMessages(Client, 7)) << Console();
    // Vice City has no bridge: the world state is the minute duration, clock, weather and timer.
    const std::vector<uint32_t> kJoin = {MSG_RESOURCE_START, MSG_WORLD_MINUTE_DURATION, MSG_WORLD_CLOCK,
                                         MSG_WORLD_WEATHER,  MSG_WORLD_TIMER,           MSG_PLAYER,
                                         MSG_JOIN_COMPLETE};
    // Only the first seven ids are compared, so whatever the server sends after the join-complete
    // message does not matter.
    std::vector<uint32_t> Got = Ids(Client.GetQueue());
    Got.resize(kJoin.size());
    EXPECT_EQ(Got, kJoin);
    int32_t Player = 0;
    ASSERT_TRUE(DecodePlayer(Client.GetQueue()[5].payload, Player));
    EXPECT_EQ(Player, -1);
    EXPECT_TRUE(WaitForConsole("CONNECT: 127.0.0.1 is attempting to connect", 5s)) << Console();
}

TEST_P(AdmissionEndToEnd, WrongFileDigestIsRefused)
{
    StartServer();
    CProtocolClient Client;
    ASSERT_TRUE(Client.Connect(Options("Alice"), kTimeoutMs));
    ASSERT_TRUE(Client.WaitFor(MSG_ANTICHEAT, nullptr, kTimeoutMs));
    std::vector<std::vector<uint32_t>> Wrong = Digests();
    // Flips one bit in the third word of the file's digest, so the proof differs from the true MD5
    // by exactly one bit.
    Wrong[0][2] ^= 1;
    ASSERT_TRUE(Client.Send(EncodeAnticheat(Wrong)));
    ASSERT_TRUE(Client.WaitForDisconnect(kTimeoutMs));
    EXPECT_EQ(Client.GetDisconnectReason(), 14u);
    EXPECT_TRUE(WaitForConsole("CONNECT: 127.0.0.1 revoked connection [CRC CHECK FAILED - data/handling.cfg]", 5s))
        << Console();
}

TEST_P(AdmissionEndToEnd, DepartureIsAnnouncedAndFreesTheSlotWhateverTheReason)
{
    StartServer();
    CProtocolClient Alice;
    CProtocolClient Bob;
    JoinAs(Alice, "Alice");
    JoinAs(Bob, "Bob");
    tMessage Added;
    // Alice's queue was cleared when she joined, so the first client add she sees is Bob's, at
    // slot 1.
    ASSERT_TRUE(Alice.WaitFor(MSG_CLIENT_ADD, &Added, kTimeoutMs));
    tMachineRecord Record;
    ASSERT_TRUE(DecodeClientAdd(Added.payload, Record));
    EXPECT_EQ(Record.index, 1u);
    EXPECT_EQ(Record.name, "Bob");

    // 12 is the nickname refusal's reason; a client that gives it must still be cleaned up.
    Bob.Disconnect(12, kTimeoutMs);
    tMessage Removed;
    ASSERT_TRUE(Alice.WaitFor(MSG_CLIENT_REMOVE, &Removed, kTimeoutMs)) << Console();
    uint32_t Index = 0;
    ASSERT_TRUE(DecodeClientRemove(Removed.payload, Index));
    EXPECT_EQ(Index, 1u);

    // The same nickname is free again, and gets the freed slot.
    CProtocolClient Again;
    // A new client with the nickname "Bob" is accepted and given index 1 again, which shows that
    // the departure released both the name and the slot.
    ASSERT_TRUE(Again.Connect(Options("Bob"), kTimeoutMs));
    tMessage Accepted;
    ASSERT_TRUE(Again.WaitFor(MSG_CONNECT_ACCEPTED, &Accepted, kTimeoutMs)) << Console();
    tConnectAccepted Fields;
    ASSERT_TRUE(DecodeConnectAccepted(Accepted.payload, Fields));
    EXPECT_EQ(Fields.index, 1);
}

TEST_P(AdmissionEndToEnd, PeersNotAdmittedReceiveNoClientBroadcasts)
{
    StartServer();
    CProtocolClient Alice;
    JoinAs(Alice, "Alice");
    CProtocolClient Pending; // admitted but has not proved its files: it does get client messages
    ASSERT_TRUE(Pending.Connect(Options("Pending"), kTimeoutMs));
    ASSERT_TRUE(Pending.WaitFor(MSG_CLIENT_LIST, nullptr, kTimeoutMs));

    CBarePeer Bare; // a transport connection that never asks to be admitted
    ASSERT_TRUE(Bare.Connect(m_Port));

    CProtocolClient Bob;
    JoinAs(Bob, "Bob");
    Bob.Disconnect(6, kTimeoutMs);
    ASSERT_TRUE(Alice.WaitFor(MSG_CLIENT_REMOVE, nullptr, kTimeoutMs));
    EXPECT_TRUE(Pending.WaitFor(MSG_CLIENT_REMOVE, nullptr, kTimeoutMs));

    // The bare peer's host has not been serviced since it connected. Anything the server sent it,
    // Bob's add as well as his removal, would therefore be counted during these 500 ms.
    EXPECT_EQ(Bare.CountReceived(500), 0);
}

TEST_P(AdmissionEndToEnd, TransportDepartureWithoutMessageIsAnnounced)
{
    StartServer();
    CProtocolClient Alice;
    JoinAs(Alice, "Alice");
    // Bob is a bare transport peer here and does the admission by hand: a connect request and the
    // file proof, with no joined-game message.
    CBarePeer Bob;
    ASSERT_TRUE(Bob.Connect(m_Port));
    tConnectRequest Request;
    Request.version[1] = 1;
    Request.password = "secret";
    Request.nickname = "Bob";
    Request.game = kGame;
    Bob.Send(EncodeConnect(Request));
    Bob.Send(EncodeAnticheat(Digests()));
    tMessage Added;
    ASSERT_TRUE(Alice.WaitFor(MSG_CLIENT_ADD, &Added, kTimeoutMs)) << Console();
    // Bob drops at the transport level, with reason 0 and no disconnect packet. The server must
    // still announce that slot 1 was removed.
    Bob.Leave(0);
    tMessage Removed;
    ASSERT_TRUE(Alice.WaitFor(MSG_CLIENT_REMOVE, &Removed, kTimeoutMs)) << Console();
    uint32_t Index = 0;
    ASSERT_TRUE(DecodeClientRemove(Removed.payload, Index));
    EXPECT_EQ(Index, 1u);
}

TEST_P(AdmissionEndToEnd, FullServerRefusesTheNextClient)
{
    // There are only two slots, and Alice and Bob fill them. Carol is therefore refused with
    // reason 1 and the SERVER FULL log line.
    StartServer(2);
    CProtocolClient Alice;
    CProtocolClient Bob;
    JoinAs(Alice, "Alice");
    JoinAs(Bob, "Bob"); // the console does not count
    CProtocolClient Carol;
    ASSERT_TRUE(Carol.Connect(Options("Carol"), kTimeoutMs));
    ASSERT_TRUE(Carol.WaitForDisconnect(kTimeoutMs)) << Console();
    EXPECT_EQ(Carol.GetDisconnectReason(), 1u);
    EXPECT_TRUE(WaitForConsole("CONNECT: Carol revoked connection [SERVER FULL]", 5s)) << Console();
}

// The server logs under its folder's logs directory. SIGKILL gives it no chance to flush at exit,
// so the lines must already be in the file.
TEST_P(AdmissionEndToEnd, LogFileHoldsWhatWasLoggedBeforeAKill)
{
    StartServer(8, "<logpath>logs</logpath>");
    CProtocolClient Refused;
    tConnectOptions Old = Options("Old");
    Old.protocol = 28;
    ASSERT_TRUE(Refused.Connect(Old, kTimeoutMs));
    ASSERT_TRUE(Refused.WaitForDisconnect(kTimeoutMs)) << Console();
    // Joining takes passes of the main loop: the information lines of earlier passes are written.
    CProtocolClient Alice;
    JoinAs(Alice, "Alice");

    ASSERT_EQ(kill(m_Pid, SIGKILL), 0);
    // WaitForExit is expected to report the kill as 128 plus SIGKILL.
    EXPECT_EQ(WaitForExit(10s), 128 + SIGKILL);
    const std::string Log = ReadFile(m_Folder + "/logs/ServerLog.log");
    const char* const kLines[] = {
        "Logging Started",
        "[INFO]    Server is now listening on port",
        "[INFO]    CONNECT: 127.0.0.1 is attempting to connect",
        "[WARN]    CONNECT: 127.0.0.1 (28) revoked connection [UNSUPPORTED CLIENT]",
        "[INFO]    CONNECT: 127.0.0.1 is attempting to connect",
    };
    // Each search starts one character past the previous match. The two identical "attempting to
    // connect" lines therefore have to be two separate occurrences, found in order.
    size_t Position = 0;
    for (const char* pszLine : kLines)
    {
        const size_t Found = Log.find(pszLine, Position);
        ASSERT_NE(Found, std::string::npos) << "missing, or out of order: " << pszLine << "\n" << Log;
        Position = Found + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(NetworkModes, AdmissionEndToEnd, testing::ValuesIn(kNetworkModes),
                         [](const testing::TestParamInfo<std::string>& Info) { return Info.param.substr(1); });

// m_Mutate changes the default request, and m_Reason is the expected disconnect reason. m_LogLine
// is read only when m_Reason is not 0.
struct RefusalCase
{
    const char* m_Name;
    std::function<void(tConnectOptions&)> m_Mutate;
    uint32_t m_Reason; // 0: admitted
    const char* m_LogLine;
};

// Lets gtest print a parameter by its name instead of dumping the bytes of the struct.
void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.m_Name;
}

// The cases set out boundaries in pairs. A 31-byte nickname is admitted but a 32-byte one is
// refused. A lower minor version is refused, while a higher major version with minor 0 is
// admitted. "CONSOLE" clashes with "Console" despite the different case.
const RefusalCase kRefusalCases[] = {
    {"Protocol28", [](tConnectOptions& O) { O.protocol = 28; }, 2,
     "CONNECT: 127.0.0.1 (28) revoked connection [UNSUPPORTED CLIENT]"},
    {"OlderVersion", [](tConnectOptions& O) { O.version[1] = 0, O.version[2] = 9, O.version[3] = 9; }, 2,
     "CONNECT: 127.0.0.1 revoked connection [UNSUPPORTED CLIENT]"},
    {"WrongPassword", [](tConnectOptions& O) { O.password = "Secret"; }, 4,
     "CONNECT: 127.0.0.1 revoked connection [WRONG PASSWORD]"},
    {"EmptyNickname", [](tConnectOptions& O) { O.nickname.clear(); }, 9,
     "CONNECT: 127.0.0.1 revoked connection [INVALID NICKNAME]"},
    {"Nickname32Bytes", [](tConnectOptions& O) { O.nickname = std::string(32, 'n'); }, 9,
     "CONNECT: 127.0.0.1 revoked connection [INVALID NICKNAME]"},
    {"NicknameOfZeroBytes", [](tConnectOptions& O) { O.nickname = std::string(4, '\0'); }, 9,
     "CONNECT: 127.0.0.1 revoked connection [INVALID NICKNAME]"},
    {"WrongGameNamesTheNickname", [](tConnectOptions& O) { O.game = 3; }, 3,
     "CONNECT: Dave revoked connection [WRONG GAME]"},
    {"ConsoleInAnyCase", [](tConnectOptions& O) { O.nickname = "CONSOLE"; }, 12,
     "CONNECT: CONSOLE revoked connection [NICKNAME IN USE]"},
    {"Nickname31Bytes", [](tConnectOptions& O) { O.nickname = std::string(31, 'n'); }, 0, nullptr},
    {"SameVersion", [](tConnectOptions&) {}, 0, nullptr},
    {"NewerMajorVersion", [](tConnectOptions& O) { O.version[0] = 2, O.version[1] = 0; }, 0, nullptr},
};

// Runs every refusal case under each network mode, 22 tests in all.
class AdmissionRefusal : public AdmissionServer,
                         public testing::WithParamInterface<std::tuple<std::string, RefusalCase>>
{
protected:
    const char* Mode() const override { return std::get<0>(GetParam()).c_str(); }
};

TEST_P(AdmissionRefusal, RefusesWithTheReasonOrAdmits)
{
    const RefusalCase& Case = std::get<1>(GetParam());
    StartServer();
    tConnectOptions Request = Options("Dave");
    Case.m_Mutate(Request);
    CProtocolClient Client;
    ASSERT_TRUE(Client.Connect(Request, kTimeoutMs));
    // An admitted case must also get through the file proof. A refused case must be disconnected
    // with its reason, must never have been sent a connect acceptance, and must leave its log
    // line.
    if (Case.m_Reason == 0)
    {
        EXPECT_TRUE(Client.Admit(Digests(), kTimeoutMs)) << Console();
        return;
    }
    ASSERT_TRUE(Client.WaitForDisconnect(kTimeoutMs)) << Console();
    EXPECT_EQ(Client.GetDisconnectReason(), Case.m_Reason);
    for (const tMessage& Message : Client.GetQueue())
        EXPECT_NE(Message.id, MSG_CONNECT_ACCEPTED);
    EXPECT_TRUE(WaitForConsole(Case.m_LogLine, 5s)) << Console();
}

INSTANTIATE_TEST_SUITE_P(Requests, AdmissionRefusal,
                         testing::Combine(testing::ValuesIn(kNetworkModes), testing::ValuesIn(kRefusalCases)),
                         [](const testing::TestParamInfo<std::tuple<std::string, RefusalCase>>& Info)
                         { return std::get<0>(Info.param).substr(1) + "_" + std::get<1>(Info.param).m_Name; });
} // namespace
