// Dispatch of client messages in process: the gate by admission state, the length checks of chat and
// commands, and the GTA IV session messages with their client-index range checks.
#include <gtest/gtest.h>

#include "Engine/MemoryStream.h"
#include "tests/Engine/LogCapture.h"
#include "tests/Server/InProcessServer.h"

namespace
{
using Bytes = std::vector<uint8_t>;

class DispatchFixture : public testing::Test
{
protected:
    // Not called from SetUp, because each test picks its game.
    void Start(const std::string& Game)
    {
        ASSERT_TRUE(m_Server.Start("<bindip>127.0.0.1</bindip><game>" + Game + "</game>")) << m_Capture.Text();
    }
    // What was sent to the peer since the last call.
    std::vector<CFakeNetSystem::tSent> TakeSent(int Number)
    {
        std::vector<CFakeNetSystem::tSent> Result;
        for (const CFakeNetSystem::tSent& Sent : m_Server.Transport().m_Sent)
            if (Sent.peer == m_Server.Peer(Number))
                Result.push_back(Sent);
        m_Server.Transport().m_Sent.clear();
        return Result;
    }

    CLogCapture m_Capture;
    CInProcessServer m_Server;
};

TEST_F(DispatchFixture, GateFollowsTheAdmissionState)
{
    Start("gta:iii");
    m_Server.Connect(0);
    // No record exists yet, so this state message has no effect.
    m_Server.Send(0, PACKET_CLIENT_STATE, {0}); // no record yet
    m_Server.Send(0, PACKET_CONNECT, CInProcessServer::ConnectRequest("Alice", 1));
    CGTAClient* pClient = m_Server.Client(0);
    ASSERT_NE(pClient, nullptr);

    // Admitted but without the proof, the state and camera interior messages are dropped: the flag
    // keeps its initial true and the interior stays 0.
    m_Server.Send(0, PACKET_CLIENT_STATE, {0}); // before the file proof: dropped
    m_Server.Send(0, PACKET_CAMERA_INTERIOR, {7});
    EXPECT_TRUE(pClient->AcceptsElements());
    EXPECT_EQ(pClient->GetCameraInterior(), 0);

    // A count of 0 matches the server's empty file list, so this proof passes.
    m_Server.Send(0, PACKET_ANTICHEAT, {0, 0, 0, 0});
    ASSERT_TRUE(pClient->HasPassedAnticheat());
    m_Server.Send(0, PACKET_ANTICHEAT, {9, 0, 0, 0}); // a further proof is dropped, not refused
    m_Server.Send(0, PACKET_CLIENT_STATE, {0});
    m_Server.Send(0, PACKET_CAMERA_INTERIOR, {7});
    EXPECT_FALSE(pClient->AcceptsElements());
    EXPECT_EQ(pClient->GetCameraInterior(), 7);
    m_Server.Send(0, PACKET_CAMERA_INTERIOR, {}); // short: nothing changes
    EXPECT_EQ(pClient->GetCameraInterior(), 7);
    // An empty state message clears the flag instead of being ignored, unlike the short interior
    // message above.
    m_Server.Send(0, PACKET_CLIENT_STATE, {}); // a missing byte clears the flag
    EXPECT_FALSE(pClient->AcceptsElements());
    // Joining sets the flag again and marks the client as joined, and no message during the whole
    // test caused a disconnect.
    m_Server.Send(0, PACKET_JOINED_GAME, {});
    EXPECT_TRUE(pClient->AcceptsElements());
    EXPECT_TRUE(pClient->IsJoined());
    EXPECT_TRUE(m_Server.Transport().m_Disconnects.empty());
}

// Free ids, server-only ids and the largest id are all ignored without an answer or a disconnect;
// FindMessage returns null for a free id and the named entry for a known one.
TEST_F(DispatchFixture, FreeAndServerOnlyIdsDoNothing)
{
    Start("gta:iii");
    ASSERT_NE(m_Server.Admit(0, "Alice", 1), nullptr);
    TakeSent(0);
    for (uint32_t Id : {32u, 200u, uint32_t(PACKET_CONNECT_ACCEPTED), uint32_t(PACKET_CLIENT_LIST), 0xFFFFFFFFu})
        m_Server.Send(0, Id, {1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_TRUE(m_Server.Transport().m_Sent.empty());
    EXPECT_TRUE(m_Server.Transport().m_Disconnects.empty());
    EXPECT_EQ(CClientMessageDispatch::FindMessage(32), nullptr);
    ASSERT_NE(CClientMessageDispatch::FindMessage(PACKET_PLAYER_POSITION), nullptr);
    EXPECT_STREQ(CClientMessageDispatch::FindMessage(PACKET_PLAYER_POSITION)->m_pszName, "PACKET_PLAYER_POSITION");
}

// Shared by the chat and command cases; the chat cases leave m_Second empty.
struct TextCase
{
    const char* m_Name;
    Bytes m_Payload;
    bool m_bRead;
    std::string m_First;
    std::string m_Second;
};

// Adopt takes over the new stream's reference, so the stream is released with the returned
// pointer.
Tarnwell3D::Strong<Tarnwell3D::Stream> StreamOf(const Bytes& Payload)
{
    return Tarnwell3D::Strong<Tarnwell3D::Stream>::Adopt(new Tarnwell3D::CMemoryStream(Payload.data(), Payload.size()));
}

// A 32-bit little-endian length followed by the text.
Bytes Chat(const std::string& Text)
{
    const uint32_t Length = static_cast<uint32_t>(Text.size());
    Bytes Result = {uint8_t(Length), uint8_t(Length >> 8), uint8_t(Length >> 16), uint8_t(Length >> 24)};
    Result.insert(Result.end(), Text.begin(), Text.end());
    return Result;
}

// The length must fit what follows. At most 255 bytes are kept: 254 'c' plus a two-byte UTF-8
// character is 256 bytes, and the cut falls back to 254 because 255 would split the character.
const TextCase kChatCases[] = {
    {"Text", {2, 0, 0, 0, 'h', 'i'}, true, "hi", ""},
    {"Empty", {0, 0, 0, 0}, true, "", ""},
    {"AnnouncesMoreThanItCarries", {3, 0, 0, 0, 'h', 'i'}, false, "", ""},
    {"HugeLength", {0xFF, 0xFF, 0xFF, 0xFF, 'h'}, false, "", ""},
    {"LengthCutShort", {2, 0}, false, "", ""},
    {"LongLineIsCut", Chat(std::string(1000000, 'a')), true, std::string(255, 'a'), ""},
    {"LineOfTheLimitIsKept", Chat(std::string(255, 'b')), true, std::string(255, 'b'), ""},
    {"CutKeepsWholeCharacters", Chat(std::string(254, 'c') + "\xC3\xA9"), true, std::string(254, 'c'), ""},
};

// The text is checked only when the read succeeds.
TEST(ReadChat, ReadsOnlyWhatTheMessageHolds)
{
    for (const TextCase& Case : kChatCases)
    {
        std::string Text;
        EXPECT_EQ(CClientMessageDispatch::ReadChat(StreamOf(Case.m_Payload), Text), Case.m_bRead) << Case.m_Name;
        if (Case.m_bRead)
        {
            EXPECT_EQ(Text, Case.m_First) << Case.m_Name;
        }
    }
}

// The lengths are given apart from the strings so a case can announce more than it carries.
Bytes Command(uint32_t NameLength, const std::string& Name, uint32_t ParametersLength, const std::string& Parameters)
{
    Bytes Result = {uint8_t(NameLength), uint8_t(NameLength >> 8), uint8_t(NameLength >> 16),
                    uint8_t(NameLength >> 24)};
    Result.insert(Result.end(), Name.begin(), Name.end());
    for (int Shift = 0; Shift < 32; Shift += 8)
        Result.push_back(uint8_t(ParametersLength >> Shift));
    Result.insert(Result.end(), Parameters.begin(), Parameters.end());
    return Result;
}

// A name length of 0 or 4097 is refused; parameters may be empty or 4096 bytes long, but not 4097,
// and both lengths must fit the message.
const TextCase kCommandCases[] = {
    {"NameAndParameters", Command(4, "kick", 3, "Bob"), true, "kick", "Bob"},
    {"NoParameters", Command(2, "me", 0, ""), true, "me", ""},
    {"ParametersOf4096", Command(1, "x", 4096, std::string(4096, 'p')), true, "x", std::string(4096, 'p')},
    {"NameLengthZero", Command(0, "", 0, ""), false, "", ""},
    {"NameLength4097", Command(4097, std::string(4097, 'n'), 0, ""), false, "", ""},
    {"ParametersOf4097", Command(1, "x", 4097, std::string(4097, 'p')), false, "", ""},
    {"NameAnnouncesMoreThanItCarries", Command(4000, "kick", 0, ""), false, "", ""},
    {"ParametersAnnounceMoreThanTheyCarry", Command(4, "kick", 100, "Bob"), false, "", ""},
    {"ParametersLengthMissing", Bytes{4, 0, 0, 0, 'k', 'i', 'c', 'k'}, false, "", ""},
};

TEST(ReadCommand, ChecksBothLengthsAgainstRangeAndMessage)
{
    for (const TextCase& Case : kCommandCases)
    {
        std::string Name;
        std::string Parameters;
        EXPECT_EQ(CClientMessageDispatch::ReadCommand(StreamOf(Case.m_Payload), Name, Parameters), Case.m_bRead)
            << Case.m_Name;
        if (Case.m_bRead)
        {
            EXPECT_EQ(Name, Case.m_First) << Case.m_Name;
            EXPECT_EQ(Parameters, Case.m_Second) << Case.m_Name;
        }
    }
}

struct RelayCase
{
    const char* m_Name;
    Bytes m_Payload;
    bool m_bRelayed;
};

void PrintTo(const RelayCase& c, std::ostream* os)
{
    *os << c.m_Name;
}

// From client 0 to client 1 (index 1): target index, tag, then opaque bytes.
const RelayCase kRelayCases[] = {
    {"ToClientOne", {1, 0, 5, 0, 0xAA, 0xBB}, true}, {"TagZero", {1, 0, 0, 0, 0xAA}, false},
    {"TargetIndex300", {0x2C, 0x01, 5, 0}, false},   {"EmptySlot", {7, 0, 5, 0}, false},
    {"ToTheConsole", {0xFF, 0, 5, 0}, false},        {"TagMissing", {1, 0, 5}, false},
};

// Every case starts a gta:iv server with Alice at index 0 and Bob at index 1.
class IVRelayTest : public DispatchFixture, public testing::WithParamInterface<RelayCase>
{
};

TEST_P(IVRelayTest, RelaysOnlyToAnOccupiedClientSlot)
{
    Start("gta:iv");
    ASSERT_NE(m_Server.Admit(0, "Alice", 5), nullptr);
    ASSERT_NE(m_Server.Admit(1, "Bob", 5), nullptr);
    TakeSent(1);
    m_Server.Send(0, PACKET_IV_RELAY, GetParam().m_Payload);
    const std::vector<CFakeNetSystem::tSent> Sent = TakeSent(1);
    ASSERT_EQ(Sent.size(), GetParam().m_bRelayed ? 1u : 0u);
    if (GetParam().m_bRelayed)
    {
        // The target index is replaced by the sender's: {1, 0, 5, 0, 0xAA, 0xBB} from Alice
        // reaches Bob as {0, 0, 5, 0, 0xAA, 0xBB} behind the header, on channel 2 without flags.
        EXPECT_EQ(Sent[0].bytes,
                  (std::vector<unsigned char>{2, 0x34, 0x52, 0x54, 133, 0, 0, 0, 0, 0, 5, 0, 0xAA, 0xBB}));
        EXPECT_EQ(Sent[0].channel, 2);
        EXPECT_EQ(Sent[0].flags, PACKETFLAG_NONE);
    }
    EXPECT_TRUE(m_Server.Transport().m_Sent.empty()); // nothing to anybody else
}

INSTANTIATE_TEST_SUITE_P(Payloads, IVRelayTest, testing::ValuesIn(kRelayCases),
                         [](const testing::TestParamInfo<RelayCase>& Info) { return std::string(Info.param.m_Name); });

// The first session holds episode 1 and the second episode 2, and the relay is dropped; once Bob
// joins episode 1 it arrives.
TEST_F(DispatchFixture, IVRelayBetweenSessionsOfDifferentEpisodesIsIgnored)
{
    Start("gta:iv");
    ASSERT_NE(m_Server.Admit(0, "Alice", 5), nullptr);
    ASSERT_NE(m_Server.Admit(1, "Bob", 5), nullptr);
    m_Server.Send(0, PACKET_IV_JOINED_SESSION, {1});
    m_Server.Send(1, PACKET_IV_JOINED_SESSION, {2});
    TakeSent(1);
    m_Server.Send(0, PACKET_IV_RELAY_CHANNEL, {9, 0, 1, 0, 5, 0, 0xAA});
    EXPECT_TRUE(TakeSent(1).empty());
    m_Server.Send(1, PACKET_IV_JOINED_SESSION, {1});
    m_Server.Send(0, PACKET_IV_RELAY_CHANNEL, {9, 0, 1, 0, 5, 0, 0xAA});
    const std::vector<CFakeNetSystem::tSent> Sent = TakeSent(1);
    ASSERT_EQ(Sent.size(), 1u);
    // The leading 9, 0 passes through unchanged, and the target index 1 becomes Alice's index 0.
    EXPECT_EQ(Sent[0].bytes, (std::vector<unsigned char>{2, 0x34, 0x52, 0x54, 143, 0, 0, 0, 9, 0, 0, 0, 5, 0, 0xAA}));
}

// A record that announces 10 bytes and carries 2 is not stored, and an empty one clears whatever
// was stored.
TEST_F(DispatchFixture, IVSessionInformationIsStoredOnlyWhenCompleteAndQueriedByIndex)
{
    Start("gta:iv");
    ASSERT_NE(m_Server.Admit(0, "Alice", 5), nullptr);
    ASSERT_NE(m_Server.Admit(1, "Bob", 5), nullptr);
    CGTAClient* pAlice = m_Server.Client(0);
    m_Server.Send(0, PACKET_IV_SESSION_INFO, {1, 10, 'a', 'b'}); // announces 10, carries 2
    EXPECT_FALSE(pAlice->HasSessionInfo());
    TakeSent(1);
    m_Server.Send(1, PACKET_IV_SESSION_INFO_QUERY, {0, 0});
    std::vector<CFakeNetSystem::tSent> Sent = TakeSent(1);
    ASSERT_EQ(Sent.size(), 1u);
    // With nothing stored, the reply holds the queried index and a single 0.
    EXPECT_EQ(Sent[0].bytes, (std::vector<unsigned char>{2, 0x34, 0x52, 0x54, 142, 0, 0, 0, 0, 0, 0}));

    m_Server.Send(0, PACKET_IV_SESSION_INFO, {1, 2, 'a', 'b'});
    m_Server.Send(1, PACKET_IV_SESSION_INFO_QUERY, {0, 0});
    Sent = TakeSent(1);
    ASSERT_EQ(Sent.size(), 1u);
    // Once stored, the reply holds the index and then the record exactly as it was sent.
    EXPECT_EQ(Sent[0].bytes, (std::vector<unsigned char>{2, 0x34, 0x52, 0x54, 142, 0, 0, 0, 0, 0, 1, 2, 'a', 'b'}));

    // An index out of range and an empty slot get no reply.
    m_Server.Send(1, PACKET_IV_SESSION_INFO_QUERY, {0x2C, 0x01}); // index 300
    m_Server.Send(1, PACKET_IV_SESSION_INFO_QUERY, {9, 0});       // empty slot
    EXPECT_TRUE(TakeSent(1).empty());
    m_Server.Send(0, PACKET_IV_SESSION_INFO, {0});
    EXPECT_FALSE(pAlice->HasSessionInfo());
}

// On gta:iii the request is answered with the hosting reply: the signed byte 0xFE is episode -2,
// sent back as the 32-bit value FE FF FF FF, and the game mode stays -1.
TEST_F(DispatchFixture, IVMatchRequestHostsByDefaultWithoutTheNativeSession)
{
    Start("gta:iii"); // the native session is only ever on for GTA IV
    ASSERT_NE(m_Server.Admit(0, "Alice", 1), nullptr);
    ASSERT_NE(m_Server.Admit(1, "Bob", 1), nullptr);
    TakeSent(0);
    m_Server.Send(0, PACKET_IV_MATCH_REQUEST, {0xFE}); // episode -2
    std::vector<CFakeNetSystem::tSent> Sent = TakeSent(0);
    ASSERT_EQ(Sent.size(), 1u);
    EXPECT_EQ(Sent[0].bytes, (std::vector<unsigned char>{2, 0x34, 0x52, 0x54, 134, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(m_Server.Client(0)->GetSessionGameMode(), -1);
    EXPECT_EQ(m_Server.Client(0)->GetSessionEpisode(), -2);
    m_Server.Send(0, PACKET_IV_RELAY, {1, 0, 5, 0, 0xAA});
    m_Server.Send(0, PACKET_IV_SESSION_STATE, {0, 3}); // game mode missing: the episode is kept
    EXPECT_EQ(m_Server.Client(0)->GetSessionEpisode(), 3);
    EXPECT_EQ(m_Server.Client(0)->GetSessionGameMode(), -1);
    // Bob received nothing after the session messages from Alice.
    EXPECT_TRUE(TakeSent(1).empty());
}

// With the native session the same request is answered with a different message, id 135, instead
// of the hosting reply.
TEST_F(DispatchFixture, IVMatchRequestQuickMatchesWithTheNativeSession)
{
    Start("gta:iv");
    ASSERT_NE(m_Server.Admit(0, "Alice", 5), nullptr);
    TakeSent(0);
    m_Server.Send(0, PACKET_IV_MATCH_REQUEST, {1});
    const std::vector<CFakeNetSystem::tSent> Sent = TakeSent(0);
    ASSERT_EQ(Sent.size(), 1u);
    EXPECT_EQ(Sent[0].bytes, (std::vector<unsigned char>{2, 0x34, 0x52, 0x54, 135, 0, 0, 0, 8, 0, 0, 0, 1, 0, 0, 0}));
}
} // namespace
