// Admission and departure in process, on a recording transport: malformed connection requests, the
// anticheat list and proof, and the clean-up of a client record whatever way its peer leaves.
#include <gtest/gtest.h>

#include <cstring>

#include "Engine/LogThrottle.h"
#include "Engine/BinaryReader.h"
#include "Engine/MemoryStream.h"
#include "Engine/OS.h"
#include "Server/Session/AnticheatList.h"
#include "tests/Engine/LogCapture.h"
#include "tests/Server/InProcessServer.h"

namespace
{
using Bytes = std::vector<uint8_t>;

constexpr uint8_t kGame = 1; // gta:iii, the default game

// Each test gets a fresh in-process server bound to loopback, so no record, counter or captured
// log line carries over from one test into the next.
class AdmissionFixture : public testing::Test
{
protected:
    // An ASSERT in SetUp ends the test before its body runs; the captured log is printed so the
    // reason the server refused to start is visible.
    void SetUp() override { ASSERT_TRUE(m_Server.Start("<bindip>127.0.0.1</bindip>")) << m_Capture.Text(); }

    // The reasons the transport was asked to disconnect the peer with.
    std::vector<uint32_t> Disconnects(int Number)
    {
        // Keeps the transport's order, so a peer disconnected twice shows two reasons; tests that
        // compare against a one-element vector therefore also fail on a repeated disconnect.
        std::vector<uint32_t> Reasons;
        for (const auto& Entry : m_Server.Transport().m_Disconnects)
            if (Entry.first == m_Server.Peer(Number))
                Reasons.push_back(Entry.second);
        return Reasons;
    }
    // Matches the peer pointer exactly, so passing null counts only the messages that were
    // recorded with no peer.
    size_t CountSent(uint32_t Id, void* pPeer)
    {
        size_t Count = 0;
        for (const CFakeNetSystem::tSent& Sent : m_Server.Transport().m_Sent)
            Count += Sent.Id() == Id && Sent.peer == pPeer ? 1 : 0;
        return Count;
    }

    // Members are destroyed in reverse order of declaration, so declaring the capture first makes
    // it the last one torn down.
    CLogCapture m_Capture; // first: the context outlives the server
    CInProcessServer m_Server;
};

// One payload for PACKET_CONNECT, sent on a fresh connection, with the disconnect reason and log
// line it must produce.
struct ConnectCase
{
    const char* m_Name;
    Bytes m_Payload;
    uint32_t m_Reason; // 0: admitted
    // Searched as a substring of the whole log; it may be null only where m_Reason is 0, because
    // that branch returns before reading it.
    const char* m_LogLine;
};

// googletest calls this to print a failing parameter, so a case appears by its name rather than as
// a dump of its bytes.
void PrintTo(const ConnectCase& c, std::ostream* os)
{
    *os << c.m_Name;
}

// First is taken by value, extended and returned, so the shared kHeader is never modified; e.g.
// kHeader (20 bytes) joined with {100, 'a', 'b'} gives 23 bytes.
Bytes Join(Bytes First, const Bytes& Second)
{
    First.insert(First.end(), Second.begin(), Second.end());
    return First;
}
// Protocol 29 in four little-endian bytes, then 16 version bytes starting with 1. The cases append
// a password length (0, or 0xFF bytes that keep it going), a two-byte little-endian nickname
// length, the nickname and the game byte, as PlainNickname shows with {0, 2, 0, 'B', 'o', kGame}.
const Bytes kHeader = {29, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}; // protocol, version

// Requests that announce more than they carry, or stop early: each fails the check being read.
const ConnectCase kConnectCases[] = {
    {"Empty", {}, 2, "CONNECT: 1.2.3.4 (0) revoked connection [UNSUPPORTED CLIENT]"},
    {"VersionCutShort", {29, 0, 0, 0, 1, 0}, 2, "CONNECT: 1.2.3.4 revoked connection [UNSUPPORTED CLIENT]"},
    {"PasswordLongerThanTheMessage", Join(kHeader, {100, 'a', 'b'}), 4,
     "CONNECT: 1.2.3.4 revoked connection [WRONG PASSWORD]"},
    {"PasswordLengthNeverEnds", Join(kHeader, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}), 4,
     "CONNECT: 1.2.3.4 revoked connection [WRONG PASSWORD]"},
    {"NicknameLengthMissing", Join(kHeader, {0, 5}), 9, "CONNECT: 1.2.3.4 revoked connection [INVALID NICKNAME]"},
    {"NicknameLengthTooLarge", Join(kHeader, {0, 0xFF, 0xFF, 'a'}), 9,
     "CONNECT: 1.2.3.4 revoked connection [INVALID NICKNAME]"},
    // Bytes missing at the end count as zero bytes, and a zero byte is no part of a name.
    {"NicknameCutShort", Join(kHeader, {0, 5, 0, 'B', 'o'}), 9,
     "CONNECT: 1.2.3.4 revoked connection [INVALID NICKNAME]"},
    {"NicknameWithZeroInside", Join(kHeader, {0, 4, 0, 'B', 'o', 0, 'x', kGame}), 9,
     "CONNECT: 1.2.3.4 revoked connection [INVALID NICKNAME]"},
    {"NicknameWithLineFeed", Join(kHeader, {0, 4, 0, 'B', 'o', '\n', 'x', kGame}), 9,
     "CONNECT: 1.2.3.4 revoked connection [INVALID NICKNAME]"},
    {"NicknameWithTerminalEscape", Join(kHeader, {0, 5, 0, 'B', 'o', 0x1B, '[', 'm', kGame}), 9,
     "CONNECT: 1.2.3.4 revoked connection [INVALID NICKNAME]"},
    {"NicknameWithDelete", Join(kHeader, {0, 3, 0, 'B', 'o', 0x7F, kGame}), 9,
     "CONNECT: 1.2.3.4 revoked connection [INVALID NICKNAME]"},
    {"NicknameWithC1Control", Join(kHeader, {0, 4, 0, 'B', 'o', 0xC2, 0x9B, kGame}), 9,
     "CONNECT: 1.2.3.4 revoked connection [INVALID NICKNAME]"},
    {"PlainNickname", Join(kHeader, {0, 2, 0, 'B', 'o', kGame}), 0, nullptr},
};

// Runs once per kConnectCases entry, each on its own fixture and therefore its own server.
class ConnectRequestTest : public AdmissionFixture, public testing::WithParamInterface<ConnectCase>
{
};

// The connection is opened first so the request arrives from a known peer; PlainNickname is the
// only admitted case, which is why the expected name is fixed to "Bo".
TEST_P(ConnectRequestTest, FailsTheCheckBeingReadOrAdmits)
{
    const ConnectCase& Case = GetParam();
    m_Server.Connect(0);
    m_Server.Send(0, PACKET_CONNECT, Case.m_Payload);
    if (Case.m_Reason == 0)
    {
        ASSERT_NE(m_Server.Client(0), nullptr);
        EXPECT_EQ(m_Server.Client(0)->GetName(), "Bo");
        EXPECT_TRUE(Disconnects(0).empty());
        return;
    }
    // A refused request must leave no client record and exactly one disconnect, carrying the
    // case's reason.
    EXPECT_EQ(m_Server.Client(0), nullptr);
    EXPECT_EQ(Disconnects(0), std::vector<uint32_t>{Case.m_Reason});
    EXPECT_NE(m_Capture.Text().find(Case.m_LogLine), std::string::npos) << m_Capture.Text();
}

// The generator names each instance after m_Name, so failures read as, for example,
// Requests/ConnectRequestTest.FailsTheCheckBeingReadOrAdmits/NicknameCutShort; googletest only
// accepts letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Requests, ConnectRequestTest, testing::ValuesIn(kConnectCases),
                         [](const testing::TestParamInfo<ConnectCase>& Info)
                         { return std::string(Info.param.m_Name); });

struct VersionCase
{
    const char* m_Name;
    uint32_t m_Version[4];
    bool m_bAllowed;
};

// Traced against {1, 1, 0, 0}: {1, 0, 9, 9} ties on the first part and loses on the second, so
// later larger parts do not help; {0, 9, 9, 9} loses at once; 0x80000000 beats 1 only when it is
// compared as unsigned, because as a signed 32-bit value it would be negative.
const VersionCase kVersionCases[] = {
    {"OlderPatchAndBuild", {1, 0, 9, 9}, false},  {"Equal", {1, 1, 0, 0}, true},
    {"NewerMajor", {2, 0, 0, 0}, true},           {"NewerBuildOnly", {1, 1, 0, 1}, true},
    {"OlderMajorNewerRest", {0, 9, 9, 9}, false}, {"HugePartIsNewer", {0x80000000u, 0, 0, 0}, true},
};

TEST(IsVersionAllowed, ComparesPartByPartAgainstTheOldest)
{
    // The oldest version is given as int while the candidate is uint32_t, so the HugePartIsNewer
    // case checks how the two types are compared.
    const int Oldest[4] = {1, 1, 0, 0};
    for (const VersionCase& Case : kVersionCases)
        EXPECT_EQ(CClientAdmission::IsVersionAllowed(Case.m_Version, Oldest), Case.m_bAllowed) << Case.m_Name;
}

// The extremes 0 and 0xFFFFFFFF are included with the ordinary reasons; every one must lead to the
// same clean-up and the same removal notice.
const uint32_t kDepartureReasons[] = {0, 6, 12, 13, 0xFFFFFFFF};

class DepartureTest : public AdmissionFixture, public testing::WithParamInterface<uint32_t>
{
};

TEST_P(DepartureTest, CleansUpTheRecordWhateverTheReason)
{
    ASSERT_NE(m_Server.Admit(0, "Alice", kGame), nullptr);
    ASSERT_NE(m_Server.Admit(1, "Bob", kGame), nullptr);
    CNetMachine* pBob = m_Server.Client(1);
    // The strong reference keeps Bob's object alive after the server drops its own, so the
    // detached state can be inspected below.
    Tarnwell3D::Strong<CNetMachine> pKeep(pBob); // as a script might
    // Clearing the log leaves only what the disconnect itself sends, which the single-message
    // check below relies on.
    m_Server.Transport().m_Sent.clear();

    m_Server.Disconnect(1, GetParam());
    // The record must be gone from every lookup: by peer number, by machine index and by peer
    // record, and the client count must fall to Alice alone.
    EXPECT_EQ(m_Server.Client(1), nullptr);
    EXPECT_EQ(m_Server.Server().GetMachines().GetMachine(1), nullptr);
    EXPECT_EQ(m_Server.Server().GetNetwork().GetPeerRecord(m_Server.Peer(1)), nullptr);
    EXPECT_EQ(m_Server.Server().GetConnectedClients(), 1u);
    // The surviving object is detached, with index -1 and no peer, so sending and disconnecting
    // through it fail instead of reaching a transport peer.
    EXPECT_EQ(pKeep->GetIndex(), -1);
    EXPECT_EQ(pKeep->GetPeer(), nullptr);
    Packet Probe(PACKET_CHAT);
    EXPECT_FALSE(pKeep->SendPacket(&Probe, PACKETPRIORITY_LOW, PACKETFLAG_RELIABLE, 0));
    EXPECT_FALSE(pKeep->Disconnect(13));
    ASSERT_EQ(m_Server.Transport().m_Sent.size(), 1u);
    const CFakeNetSystem::tSent& Removed = m_Server.Transport().m_Sent[0];
    EXPECT_EQ(Removed.Id(), uint32_t(PACKET_CLIENT_REMOVE));
    // Everything after the eight-byte header is identical for every parameter, so the removal
    // notice never depends on the departure reason.
    EXPECT_EQ(Removed.bytes, (std::vector<unsigned char>{2, 0x34, 0x52, 0x54, 21, 0, 0, 0, 1, 0, 1, 0, 0, 0}));

    // The nickname and the slot are free again.
    ASSERT_NE(m_Server.Admit(2, "Bob", kGame), nullptr);
    // Alice holds index 0, so the new client taking index 1 shows that Bob's slot was released and
    // reused.
    EXPECT_EQ(m_Server.Client(2)->GetIndex(), 1);
}

INSTANTIATE_TEST_SUITE_P(Reasons, DepartureTest, testing::ValuesIn(kDepartureReasons));

// 65536 variables cannot be counted in the 16-bit field, so the server must cap the list at 0xFFFF
// entries rather than let the count wrap to 0.
TEST_F(AdmissionFixture, CVarCountNeverWrapsOnTheWire)
{
    // Running up to 0xFFFF inclusive gives 0x10000 names, one more than the count field can hold.
    for (unsigned Number = 0; Number <= 0xFFFF; ++Number)
    {
        char szName[8];
        // "%04x" writes four hex digits, and the buffer of 8 leaves room for the terminator.
        snprintf(szName, sizeof(szName), "%04x", Number); // four bytes apart: their hash keys never collide
        m_Server.Server().GetCVars().Set(szName, "1");
    }
    ASSERT_EQ(m_Server.Server().GetCVars().GetCount(), 0x10000u);
    ASSERT_NE(m_Server.Admit(0, "Alice", kGame), nullptr);
    // If several variable lists were sent, the last one is the one examined.
    const CFakeNetSystem::tSent* pCVars = nullptr;
    for (const CFakeNetSystem::tSent& Sent : m_Server.Transport().m_Sent)
        if (Sent.Id() == PACKET_CVARS)
            pCVars = &Sent;
    ASSERT_NE(pCVars, nullptr);
    // The first eight bytes are the message header; the reader only sees the payload.
    Tarnwell3D::Strong<Tarnwell3D::Stream> pPayload = Tarnwell3D::Strong<Tarnwell3D::Stream>::Adopt(
        new Tarnwell3D::CMemoryStream(pCVars->bytes.data() + 8, pCVars->bytes.size() - 8));
    Tarnwell3D::CBinaryReader Reader(pPayload.Get());
    uint16_t Count = 0;
    ASSERT_TRUE(Reader.ReadUInt16(&Count));
    EXPECT_EQ(Count, 0xFFFF);
    size_t Entries = 0;
    // Each entry is a 7-bit encoded size that is then skipped; the loop stops when the payload
    // runs out or a size cannot be read, and a skip past the end fails the test.
    for (int Size = 0; Reader.GetRemaining() > 0 && Reader.Read7BitEncodedInt(&Size); ++Entries)
        ASSERT_TRUE(pPayload->Seek(Size, SEEK_CUR));
    EXPECT_EQ(Entries, Count); // the count describes exactly what follows
}

// The transport reports a second connection on Alice's peer; the old record must be discarded
// rather than handed to the new connection.
TEST_F(AdmissionFixture, ReusedPeerNeverInheritsTheEarlierRecord)
{
    CGTAClient* pAlice = m_Server.Admit(0, "Alice", kGame);
    ASSERT_NE(pAlice, nullptr);
    // The transport reports a new connection on the same peer without a disconnect in between.
    m_Server.Connect(0);
    // The repeated connect alone removes the record and brings the client count to zero.
    EXPECT_EQ(m_Server.Client(0), nullptr);
    EXPECT_EQ(m_Server.Server().GetConnectedClients(), 0u);
    m_Server.Send(0, PACKET_CHAT, {0, 0, 0, 0}); // no record: ignored
    m_Server.Send(0, PACKET_CONNECT, CInProcessServer::ConnectRequest("Alice", kGame));
    ASSERT_NE(m_Server.Client(0), nullptr);
    // The record built from the new request starts without the anticheat proof, whatever the
    // earlier record held.
    EXPECT_FALSE(m_Server.Client(0)->HasPassedAnticheat());
}

// An empty PACKET_DISCONNECT still removes the record, with reason 6 as the default.
TEST_F(AdmissionFixture, AnnouncedDepartureWithoutReasonUsesSix)
{
    ASSERT_NE(m_Server.Admit(0, "Alice", kGame), nullptr);
    m_Server.Send(0, PACKET_DISCONNECT, {});
    EXPECT_EQ(m_Server.Client(0), nullptr);
    EXPECT_EQ(Disconnects(0), std::vector<uint32_t>{6});
    // The transport's later report for the same peer must not send a second removal notice, which
    // the count of exactly one checks.
    m_Server.Disconnect(0, 6); // the transport's own report later finds no record
    EXPECT_EQ(CountSent(PACKET_CLIENT_REMOVE, nullptr), 1u);
}

// Once admitted, a second connect request from the same peer must change nothing: no new client,
// no message sent, no disconnect, and the name stays Alice.
TEST_F(AdmissionFixture, SecondConnectFromARecordIsIgnored)
{
    ASSERT_NE(m_Server.Admit(0, "Alice", kGame), nullptr);
    const size_t SentBefore = m_Server.Transport().m_Sent.size();
    m_Server.Send(0, PACKET_CONNECT, CInProcessServer::ConnectRequest("Other", kGame));
    EXPECT_EQ(m_Server.Server().GetConnectedClients(), 1u);
    EXPECT_EQ(m_Server.Transport().m_Sent.size(), SentBefore);
    EXPECT_TRUE(Disconnects(0).empty());
}

// Connections that never say who they are must not fill the server: one address holds only a few
// of them at once, and each is dropped when it stays silent too long. Clients that spoke count
// only against the player limit, so many players behind one address still get in.
TEST_F(AdmissionFixture, SilentConnectionsAreCappedPerAddressAndDropped)
{
    // Peers 0 to kCap-1 fill the allowance of the default address 1.2.3.4.
    const int kCap = static_cast<int>(CUnadmittedPeers::kMaxPerAddress);
    for (int Number = 0; Number < kCap; ++Number)
        m_Server.Connect(Number);
    m_Server.Transport().m_Addresses[m_Server.Peer(kCap + 1)] = 0x08070605; // 5.6.7.8
    Tarnwell3D::CLogThrottle::Remote().Clear(); // the attempt lines above used this address's allowance
    m_Server.Connect(kCap);
    m_Server.Connect(kCap + 1);
    EXPECT_EQ(Disconnects(kCap), std::vector<uint32_t>{1});
    EXPECT_TRUE(Disconnects(kCap + 1).empty()) << "another address is not held to this one's count";
    EXPECT_NE(m_Capture.Text().find("CONNECT: 1.2.3.4 revoked connection [TOO MANY CONNECTIONS FROM THIS ADDRESS]"),
              std::string::npos);

    // One of the silent ones speaks and is admitted: its place is free again, several times over.
    m_Server.Send(0, PACKET_CONNECT, CInProcessServer::ConnectRequest("Alice", kGame));
    // Admitting peer 0 frees its place; the 2 × kCap admissions that follow, from the same
    // address, all succeed because admitted clients no longer count against the cap.
    ASSERT_NE(m_Server.Client(0), nullptr);
    for (int Number = 10; Number < 10 + 2 * kCap; ++Number)
        ASSERT_NE(m_Server.Admit(Number, "Player" + std::to_string(Number), kGame), nullptr);

    // A time exactly one timeout after now counts as expired: peers 1 to kCap-1 and kCap+1 are
    // dropped with reason 2, while admitted peers 0 and 10 are left alone.
    m_Server.Server().GetAdmission().DropSilentPeers(Tarnwell3D::OS::GetTicks() +
                                                     CUnadmittedPeers::kConnectMessageTimeoutMs);
    for (int Number = 1; Number < kCap; ++Number)
        EXPECT_EQ(Disconnects(Number), std::vector<uint32_t>{2}) << Number;
    EXPECT_EQ(Disconnects(kCap + 1), std::vector<uint32_t>{2});
    EXPECT_TRUE(Disconnects(0).empty());
    EXPECT_TRUE(Disconnects(10).empty());
    EXPECT_NE(m_Capture.Text().find("revoked connection [NO CONNECT MESSAGE]"), std::string::npos);
    // A request still in flight from a dropped peer is ignored.
    m_Server.Send(1, PACKET_CONNECT, CInProcessServer::ConnectRequest("Late", kGame));
    EXPECT_EQ(m_Server.Client(1), nullptr);
}

// Together with the test above, the limit lies between a timeout minus 1000 ms, where the silent
// peer is kept and can still be admitted, and the full timeout, where it is dropped.
TEST_F(AdmissionFixture, ASilentConnectionIsKeptUntilItsTimeIsUp)
{
    m_Server.Connect(0);
    m_Server.Server().GetAdmission().DropSilentPeers(Tarnwell3D::OS::GetTicks() +
                                                     CUnadmittedPeers::kConnectMessageTimeoutMs - 1000);
    EXPECT_TRUE(Disconnects(0).empty());
    m_Server.Send(0, PACKET_CONNECT, CInProcessServer::ConnectRequest("Alice", kGame));
    EXPECT_NE(m_Server.Client(0), nullptr);
}

// The answer claims one file, but a server started with this configuration expects zero (the
// dispatch tests pass with a count of 0), so it is refused with reason 14.
TEST_F(AdmissionFixture, AnticheatAnswerWithWrongCountIsRefused)
{
    m_Server.Connect(0);
    m_Server.Send(0, PACKET_CONNECT, CInProcessServer::ConnectRequest("Alice", kGame));
    m_Server.Send(0, PACKET_ANTICHEAT, {1, 0, 0, 0});
    EXPECT_EQ(Disconnects(0), std::vector<uint32_t>{14});
    EXPECT_NE(m_Capture.Text().find("CONNECT: 1.2.3.4 revoked connection [CRC CHECK FAILED]"), std::string::npos);
    // The record is still reachable just after the refusal, and the proof flag stays off.
    EXPECT_FALSE(m_Server.Client(0)->HasPassedAnticheat());
}

// Files of an in-memory folder.
class CMemoryFiles : public Tarnwell3D::CVirtualFileMgr
{
public:
    // Only "abc.dat" opens, as a three-byte stream "abc"; every other path returns null, which
    // AddFile treats as a file it cannot read.
    Tarnwell3D::Stream* Open(const char* pszPath, bool) override
    {
        return strcmp(pszPath, "abc.dat") == 0 ? new Tarnwell3D::CMemoryStream("abc", 3) : nullptr;
    }
    // Creating fails, nothing exists, and Enumerate succeeds without calling the callback, so only
    // Open matters here.
    Tarnwell3D::Stream* Create(const char*) override { return nullptr; }
    bool Exists(const char*, bool, bool) override { return false; }
    bool Enumerate(const char*, Tarnwell3D::CFileMgr::tEnumerateCallback, void*) override { return true; }
};

TEST(AnticheatList, DigestsTheSourceAndChecksAnswers)
{
    CLogCapture Capture;
    CMemoryFiles Files;
    CAnticheatList List;
    // The second argument is the path in the game and the third the file to read; a blank file
    // path and an unreadable one are both refused and logged.
    EXPECT_FALSE(List.AddFile(Files, "a", ""));
    EXPECT_FALSE(List.AddFile(Files, "b", "missing.dat"));
    ASSERT_TRUE(List.AddFile(Files, "data/abc", "abc.dat"));
    const std::string Log = Capture.Text();
    EXPECT_NE(Log.find("An anticheat file path is blank."), std::string::npos);
    EXPECT_NE(Log.find("Failed to read anticheat file missing.dat."), std::string::npos);
    EXPECT_NE(Log.find("Adding anticheat file abc.dat. Game path: data/abc"), std::string::npos);
    // Only the successful add enters the list.
    ASSERT_EQ(List.GetFiles().size(), 1u);
    // MD5("abc") = 90015098 3cd24fb0 d6963f7d 28e17f72, each group of four bytes read little-endian.
    const uint32_t kDigest[4] = {0x98500190, 0xb04fd23c, 0x7d3f96d6, 0x727fe128};
    EXPECT_EQ(0, memcmp(List.GetFiles()[0].m_Digest, kDigest, sizeof(kDigest)));

    struct
    {
        const char* m_Name;
        Bytes m_Answer;
        CAnticheatList::eCheck m_Result;
    } const kAnswers[] = {
        {"Right",
         {1, 0, 0, 0, 0x90, 1, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0, 0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72},
         CAnticheatList::CHECK_PASSED},
        {"WrongWord",
         {1, 0, 0, 0, 0x90, 1, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0, 0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0},
         CAnticheatList::CHECK_BAD_DIGEST},
        {"DigestCutShort", {1, 0, 0, 0, 0x90, 1, 0x50, 0x98}, CAnticheatList::CHECK_BAD_DIGEST},
        {"CountZero", {0, 0, 0, 0}, CAnticheatList::CHECK_BAD_COUNT},
        {"CountCutShort", {1, 0}, CAnticheatList::CHECK_BAD_COUNT},
    };
    // The list is reused for every answer, so checking an answer must not change it; each answer
    // gets its own stream.
    for (const auto& Answer : kAnswers)
    {
        Tarnwell3D::Strong<Tarnwell3D::Stream> pStream = Tarnwell3D::Strong<Tarnwell3D::Stream>::Adopt(
            new Tarnwell3D::CMemoryStream(Answer.m_Answer.data(), Answer.m_Answer.size()));
        // The failed name is checked only on a bad digest, where it must be the game path
        // "data/abc", not the file name.
        const char* pszFailed = "";
        EXPECT_EQ(List.Check(pStream.Get(), &pszFailed), Answer.m_Result) << Answer.m_Name;
        if (Answer.m_Result == CAnticheatList::CHECK_BAD_DIGEST)
        {
            EXPECT_STREQ(pszFailed, "data/abc") << Answer.m_Name;
        }
    }
}
} // namespace

namespace
{
struct NameCase
{
    const char* m_Name;
    const char* m_Config;
    const char* m_Nickname;
    uint32_t m_Reason; // 0: admitted
};

void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << c.m_Name;
}

// "console" is refused in lower case and "Console" is allowed with duplicatenames, so the console
// name counts as in use in any letter case; "ALICE" against Alice shows the same for player names.
const NameCase kNameCases[] = {
    {"ConsoleLowerCase", "", "console", 12},
    {"TakenInOtherCase", "", "ALICE", 12},
    {"ConsoleWithDuplicateNames", "<duplicatenames>true</duplicatenames>", "Console", 0},
    {"TakenWithDuplicateNames", "<duplicatenames>true</duplicatenames>", "Alice", 0},
    {"Free", "", "Bob", 0},
};

// No shared fixture is used because each case needs its own configuration at start-up.
class NicknameTest : public testing::TestWithParam<NameCase>
{
};

TEST_P(NicknameTest, IsRefusedWhenInUseUnlessDuplicatesAreAllowed)
{
    const NameCase& Case = GetParam();
    // Declared before the server, so the capture is destroyed after it.
    CLogCapture Capture;
    CInProcessServer Server;
    ASSERT_TRUE(Server.Start(std::string("<bindip>127.0.0.1</bindip>") + Case.m_Config)) << Capture.Text();
    ASSERT_NE(Server.Admit(0, "Alice", kGame), nullptr);
    Server.Connect(1);
    Server.Send(1, PACKET_CONNECT, CInProcessServer::ConnectRequest(Case.m_Nickname, kGame));
    // The list is not filtered by peer; Alice is admitted without a disconnect, so a size of 1
    // means only the refusal.
    const auto& Disconnects = Server.Transport().m_Disconnects;
    if (Case.m_Reason == 0)
    {
        EXPECT_NE(Server.Client(1), nullptr);
        EXPECT_TRUE(Disconnects.empty());
        return;
    }
    EXPECT_EQ(Server.Client(1), nullptr);
    ASSERT_EQ(Disconnects.size(), 1u);
    EXPECT_EQ(Disconnects[0].second, Case.m_Reason);
    EXPECT_NE(Capture.Text().find(std::string("CONNECT: ") + Case.m_Nickname + " revoked connection [NICKNAME IN USE]"),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Names, NicknameTest, testing::ValuesIn(kNameCases),
                         [](const testing::TestParamInfo<NameCase>& Info) { return std::string(Info.param.m_Name); });
// Alice is admitted on peer number 1 but takes the first free slot, which is why the quit line
// names client 0.
TEST_F(AdmissionFixture, EveryJoinAndQuitIsLogged)
{
    ASSERT_NE(m_Server.Admit(1, "Alice", kGame), nullptr);
    m_Server.Disconnect(1, 6);
    const std::string Log = m_Capture.Text();
    EXPECT_NE(Log.find("JOIN: Alice ("), std::string::npos) << Log;
    EXPECT_NE(Log.find("QUIT: Alice left (client 0, reason 6)"), std::string::npos) << Log;
}
} // namespace
