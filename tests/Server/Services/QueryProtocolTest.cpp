// Server-browser queries: requests and their exact answers, written out byte by byte from the
// protocol's layout, against a fixed snapshot; and the per-address rate limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Network/NetEvents.h"
#include "Network/Packet.h"
#include "Server/Services/SkylarkGameProtocolHandler.h"
#include "tests/Engine/LogCapture.h"

namespace
{
using Bytes = std::vector<uint8_t>;

// A datagram from one sender; records what is sent back.
class CRecordingSocket : public CNetSocket
{
public:
    // Holds one request and one sender for the socket's whole life; GetData hands back that same
    // buffer, so the handler reads exactly the bytes the case lays out.
    CRecordingSocket(Bytes Request, uint32_t Sender) : m_Request(std::move(Request)), m_Sender(Sender) {}
    const void* GetData(size_t& Length) override
    {
        Length = m_Request.size();
        return m_Request.data();
    }
    // Copies each packet's bytes into m_Answers at send time, so a test can compare whole answers
    // after the handler returns; it reports every byte as sent.
    int Send(Packet* pPacket) override
    {
        const uint8_t* pData = static_cast<const uint8_t*>(pPacket->GetData());
        m_Answers.emplace_back(pData, pData + pPacket->GetLength());
        return static_cast<int>(pPacket->GetLength());
    }
    // Always succeeds with the fixed sender, so every datagram on one socket counts against the
    // same rate-limit address.
    bool GetSenderIPv4(uint32_t& Address) override
    {
        Address = m_Sender;
        return true;
    }
    Bytes m_Request;
    uint32_t m_Sender;
    std::vector<Bytes> m_Answers;
};

// Eight bytes: two 0xFF marker bytes, the letters S, G and P, a zero, version byte 1, then the
// type. Requests here use type 1, and answers come back as 0x81 or 0x80.
Bytes Header(uint8_t Type)
{
    return {0xFF, 0xFF, 'S', 'G', 'P', 0, 1, Type};
}

// Appends the parts in the order given, so an expected datagram reads left to right as it goes on
// the wire.
Bytes Concat(std::initializer_list<Bytes> Parts)
{
    Bytes Out;
    for (const Bytes& Part : Parts)
        Out.insert(Out.end(), Part.begin(), Part.end());
    return Out;
}

// A query string: length plus one, the text, a zero byte.
Bytes Text(const std::string& Value)
{
    // The buffer is filled with zeros, so the last byte is the closing zero; "Test" gives {5, 'T',
    // 'e', 's', 't', 0} and "" gives {1, 0}.
    Bytes Out(Value.size() + 2, 0);
    Out[0] = uint8_t(Value.size() + 1);
    std::copy(Value.begin(), Value.end(), Out.begin() + 1);
    return Out;
}

enum eSnapshot
{
    SNAPSHOT_EMPTY,
    SNAPSHOT_PASSWORD_TEN_PLAYERS,
    SNAPSHOT_LONG_NAME,
};

// Every kind shares game id 2, the title, name, mode, 32 slots and one rule. Only the password
// kind has players: ten of them, with indexes 0, 2, ..., 18 and names p0 to p9.
tQuerySnapshot MakeSnapshot(eSnapshot Kind)
{
    tQuerySnapshot Snapshot;
    Snapshot.m_GameId = 2;
    Snapshot.m_Title = "Brindle";
    Snapshot.m_ServerName = "Test";
    Snapshot.m_GameMode = "Race";
    Snapshot.m_MaxPlayers = 32;
    Snapshot.m_Rules = {{"Version", "1.6.1"}};
    if (Kind == SNAPSHOT_PASSWORD_TEN_PLAYERS)
    {
        Snapshot.m_bPassword = true;
        Snapshot.m_PlayerCount = 10;
        for (uint8_t i = 0; i < 10; ++i)
            Snapshot.m_Players.push_back({uint8_t(i * 2), "p" + std::to_string(i)});
    }
    if (Kind == SNAPSHOT_LONG_NAME)
        Snapshot.m_ServerName = std::string(300, 'n');
    return Snapshot;
}

// The player section for mask 0x03 is count 10, the mask, then for each player its index byte and
// its name as Text; the entry for p2 is {4, 3, 'p', '2', 0}.
Bytes TenPlayers()
{
    Bytes Out = {10, 0x03};
    for (uint8_t i = 0; i < 10; ++i)
        Out = Concat({Out, {uint8_t(i * 2)}, Text("p" + std::to_string(i))});
    return Out;
}

// When m_bAnswered is false, m_Answer stays empty and the socket must receive nothing.
struct QueryCase
{
    const char* m_Name;
    eSnapshot m_Snapshot;
    Bytes m_Request;
    bool m_bAnswered;
    Bytes m_Answer;
};

// Lets gtest print the case name instead of a dump of the struct when a case fails.
void PrintTo(const QueryCase& c, std::ostream* os)
{
    *os << c.m_Name;
}

class QueryProtocol : public testing::TestWithParam<QueryCase>
{
protected:
    CLogCapture m_Capture;
};

TEST_P(QueryProtocol, AnswersWithTheExactBytes)
{
    const QueryCase& Case = GetParam();
    CSkylarkGameProtocolHandler Handler;
    Handler.SetSnapshot(MakeSnapshot(Case.m_Snapshot));
    // Each case gets a fresh handler, so no rate-limit state carries over from one case to the
    // next.
    CRecordingSocket Socket(Case.m_Request, 0x0100007F);
    EXPECT_TRUE(Handler.ReceiveDatagram(&Socket)); // consumed whether answered or not
    if (!Case.m_bAnswered)
    {
        EXPECT_TRUE(Socket.m_Answers.empty());
        return;
    }
    // ASSERT rather than EXPECT, because reading m_Answers[0] with no answer would be invalid.
    ASSERT_EQ(Socket.m_Answers.size(), 1u);
    EXPECT_EQ(Socket.m_Answers[0], Case.m_Answer);
}

// An answer is header 0x81, game id 2, the echoed flags, then each section in flag order. The info
// mask bits give, in order: title, a byte that is 4 (5 with a password), name, mode, an empty
// text, player count and max players; bit 7 is dropped from the echo. The player section is a
// count, then the mask and entries only when there are players. Section 0x04 writes one zero.
// Rules are a count followed by key and value texts.
const QueryCase kAnsweredCases[] = {
    {"ServerNameOnly", SNAPSHOT_EMPTY, Concat({Header(1), {0x01, 0x04}}), true,
     Concat({Header(0x81), {2, 0x01, 0x04}, Text("Test")})},
    {"EveryInfoField", SNAPSHOT_EMPTY, Concat({Header(1), {0x01, 0x7F}}), true,
     Concat({Header(0x81), {2, 0x01, 0x7F}, Text("Brindle"), {4}, Text("Test"), Text("Race"), Text(""), {0, 32}})},
    {"InfoMaskBit7Cleared", SNAPSHOT_EMPTY, Concat({Header(1), {0x01, 0x82}}), true,
     Concat({Header(0x81), {2, 0x01, 0x02, 4}})},
    {"PasswordGivesFive", SNAPSHOT_PASSWORD_TEN_PLAYERS, Concat({Header(1), {0x01, 0x02}}), true,
     Concat({Header(0x81), {2, 0x01, 0x02, 5}})},
    {"LongNameCutTo254", SNAPSHOT_LONG_NAME, Concat({Header(1), {0x01, 0x04}}), true,
     Concat({Header(0x81), {2, 0x01, 0x04, 255}, Bytes(254, 'n'), {0}})},
    {"TenPlayersIndexesAndNames", SNAPSHOT_PASSWORD_TEN_PLAYERS, Concat({Header(1), {0x02, 0x03}}), true,
     Concat({Header(0x81), {2, 0x02}, TenPlayers()})},
    {"PlayerNamesOnly", SNAPSHOT_PASSWORD_TEN_PLAYERS, Concat({Header(1), {0x02, 0x06}}), true,
     Concat({Header(0x81),
             {2, 0x02, 10, 0x02},
             Text("p0"),
             Text("p1"),
             Text("p2"),
             Text("p3"),
             Text("p4"),
             Text("p5"),
             Text("p6"),
             Text("p7"),
             Text("p8"),
             Text("p9")})},
    {"NoPlayersIsOneByte", SNAPSHOT_EMPTY, Concat({Header(1), {0x02, 0x03}}), true,
     Concat({Header(0x81), {2, 0x02, 0}})},
    {"PlayerMaskExtraByte", SNAPSHOT_EMPTY, Concat({Header(1), {0x02, 0x43, 0x99}}), true,
     Concat({Header(0x81), {2, 0x02, 0}})},
    {"Rules", SNAPSHOT_EMPTY, Concat({Header(1), {0x08}}), true,
     Concat({Header(0x81), {2, 0x08, 1}, Text("Version"), Text("1.6.1")})},
    {"EmptySectionAndHighFlagsDropped", SNAPSHOT_EMPTY, Concat({Header(1), {0xF4, 0x00}}), true,
     Concat({Header(0x81), {2, 0x04, 0}})},
    {"EverySectionInOrder", SNAPSHOT_EMPTY, Concat({Header(1), {0x0F, 0x20, 0x00, 0x03}}), true,
     Concat({Header(0x81), {2, 0x0F, 0x20, 0, 0, 0, 1}, Text("Version"), Text("1.6.1")})},
    {"OtherTypeGetsBareHeader", SNAPSHOT_EMPTY, Concat({Header(2), {0x01, 0x04}}), true, Header(0x80)},
    {"TypeZeroGetsBareHeader", SNAPSHOT_EMPTY, Header(0), true, Header(0x80)},
};

// Each of these is consumed but gets no answer. The reasons are: too short for the header, a
// version other than 1, a changed marker letter, or a set flag missing the byte it needs. That
// byte is the info mask for 0x01, a byte of its own for 0x04, the player mask for 0x02, and one
// more byte when that mask has 0x40 set.
const QueryCase kIgnoredCases[] = {
    {"ThreeBytes", SNAPSHOT_EMPTY, {0xFF, 0xFF, 'S'}, false, {}},
    {"ShorterThanHeader", SNAPSHOT_EMPTY, {0xFF, 0xFF, 'S', 'G', 'P', 0, 1}, false, {}},
    {"WrongVersion", SNAPSHOT_EMPTY, {0xFF, 0xFF, 'S', 'G', 'P', 0, 2, 1, 0x01, 0x04}, false, {}},
    {"WrongMagic", SNAPSHOT_EMPTY, {0xFF, 0xFF, 'S', 'G', 'Q', 0, 1, 1, 0x01, 0x04}, false, {}},
    {"MissingFlags", SNAPSHOT_EMPTY, Header(1), false, {}},
    {"MissingInfoMask", SNAPSHOT_EMPTY, Concat({Header(1), {0x01}}), false, {}},
    {"MissingReservedByte", SNAPSHOT_EMPTY, Concat({Header(1), {0x05, 0x04}}), false, {}},
    {"MissingPlayerMask", SNAPSHOT_EMPTY, Concat({Header(1), {0x02}}), false, {}},
    {"MissingPlayerMaskExtraByte", SNAPSHOT_EMPTY, Concat({Header(1), {0x02, 0x40}}), false, {}},
};

// gtest suffixes must be unique and made only of letters, digits and underscores, which every
// m_Name here keeps.
auto CaseName = [](const testing::TestParamInfo<QueryCase>& Info) { return std::string(Info.param.m_Name); };
// Both tables run the same test body; m_bAnswered picks which half of it applies.
INSTANTIATE_TEST_SUITE_P(Answered, QueryProtocol, testing::ValuesIn(kAnsweredCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Ignored, QueryProtocol, testing::ValuesIn(kIgnoredCases), CaseName);

// Datagrams that do not open with two 0xFF bytes return false and get no reply, whatever their
// length.
TEST(QueryDatagram, WithoutTheMarkerGoesToTheGameTransport)
{
    CSkylarkGameProtocolHandler Handler;
    for (const Bytes& Request : {Bytes{0xFF}, Bytes{0xFF, 0xFE, 'S'}, Bytes{0x02, 0x34, 0x52, 0x54}})
    {
        CRecordingSocket Socket(Request, 1);
        // Streaming the size tells the three requests apart in a failure message.
        EXPECT_FALSE(Handler.ReceiveDatagram(&Socket)) << Request.size();
        EXPECT_TRUE(Socket.m_Answers.empty());
    }
}

// Three bytes carrying the marker are still claimed as a query, so the warning is the only trace
// they leave.
TEST(QueryDatagram, MalformedRequestIsLogged)
{
    CLogCapture Capture;
    CSkylarkGameProtocolHandler Handler;
    CRecordingSocket Socket({0xFF, 0xFF, 'S'}, 0x0100007F);
    EXPECT_TRUE(Handler.ReceiveDatagram(&Socket));
    EXPECT_NE(Capture.Text().find("Query: ignored a malformed request of 3 bytes from 127.0.0.1"), std::string::npos);
}

// 300 players with 20-character names and 300 rules with 300-character keys and values are far
// more than one answer can hold.
TEST(QuerySnapshot, ListsAreCappedAndAnswersFitOneDatagram)
{
    tQuerySnapshot Snapshot;
    for (int i = 0; i < 300; ++i)
    {
        Snapshot.m_Rules.push_back({std::string(300, 'k'), std::string(300, 'v')});
        Snapshot.m_Players.push_back({uint8_t(i), std::string(20, 'p')});
    }
    CSkylarkGameProtocolHandler Handler;
    Handler.SetSnapshot(Snapshot);
    // Flags 0x0A ask for players (0x02) and rules (0x08); player mask 0x03 asks for each player's
    // index and name.
    const Bytes Request = Concat({Header(1), {0x0A, 0x03}});
    Packet Answer;
    // Called directly, with no socket and no sender, so the built packet can be inspected.
    ASSERT_TRUE(Handler.BuildAnswer(Request.data(), Request.size(), Answer));
    EXPECT_LE(static_cast<size_t>(Answer.GetLength()), CSkylarkGameProtocolHandler::kMaxAnswer);
    // Offsets: the header takes 0 to 7, game id is at 8, flags at 9, player count at 10, player
    // mask at 11, and the first entry starts at 12.
    const uint8_t* pData = static_cast<const uint8_t*>(Answer.GetData());
    EXPECT_EQ(pData[10], 255); // 300 players: the count byte holds at most 255
    EXPECT_EQ(pData[11], 0x03);
    // Each rule takes 512 bytes: after the 255 players only the rules that fit are counted.
    const size_t PlayersEnd = 12 + 255 * (1 + 22);
    // The 1 is the rules count byte at PlayersEnd, and the division counts only whole rules.
    const size_t RulesFitting = (CSkylarkGameProtocolHandler::kMaxAnswer - PlayersEnd - 1) / 512;
    EXPECT_EQ(pData[PlayersEnd], RulesFitting);
    // The answer stops right after the last whole rule, with no partial rule written.
    EXPECT_EQ(static_cast<size_t>(Answer.GetLength()), PlayersEnd + 1 + RulesFitting * 512);
}

TEST(QueryRateLimit, BurstThenRefusedThenRefilledPerAddress)
{
    // A new limiter, so at time 1000 address 1 starts with a full bucket of kBurst answers.
    CQueryRateLimiter Limiter;
    const int Burst = static_cast<int>(CQueryRateLimiter::kBurst);
    for (int i = 0; i < Burst; ++i)
        EXPECT_TRUE(Limiter.Allow(1, 1000)) << i;
    // The burst is spent and no time has passed, so the next query from address 1 is refused.
    EXPECT_FALSE(Limiter.Allow(1, 1000));
    EXPECT_TRUE(Limiter.Allow(2, 1000));  // another address has its own bucket
    EXPECT_FALSE(Limiter.Allow(1, 1100)); // 0.4 of a token
    EXPECT_TRUE(Limiter.Allow(1, 1250));  // one token after 250 ms
    // The single token earned by 1250 was just spent.
    EXPECT_FALSE(Limiter.Allow(1, 1250));
    EXPECT_FALSE(Limiter.Allow(1, 500)); // a clock going backwards refills nothing
}

// Senders from more addresses than the table holds: a newcomer is still answered (the least
// recent address makes room), and together they get no more than the global budget.
TEST(QueryRateLimit, ManyAddressesNeitherLockOthersOutNorPassTheGlobalBudget)
{
    CQueryRateLimiter Limiter;
    uint64_t Now = 1000;
    size_t Answered = 0;
    // Every pass uses a new address, twice as many as the table holds, each 2 ms after the one
    // before.
    for (uint32_t Address = 0; Address < CQueryRateLimiter::kMaxAddresses * 2; ++Address, Now += 2) // 500 a second
        Answered += Limiter.Allow(Address, Now) ? 1 : 0;
    // However many addresses arrive, the table never grows past kMaxAddresses.
    EXPECT_LE(Limiter.GetTrackedCount(), CQueryRateLimiter::kMaxAddresses);
    // Elapsed time is 2 ms per address, counted from the start at 1000.
    const double Seconds = static_cast<double>(Now - 1000) / 1000.0;
    // Upper bound: the global burst plus the global refill over that time, with 1 added for
    // rounding.
    EXPECT_LE(Answered,
              static_cast<size_t>(CQueryRateLimiter::kGlobalBurst + Seconds * CQueryRateLimiter::kGlobalPerSecond) + 1);
    // Lower bound: more than half the global refill, so a full table still lets newcomers be
    // answered.
    EXPECT_GT(Answered, static_cast<size_t>(Seconds * CQueryRateLimiter::kGlobalPerSecond) / 2);
    EXPECT_TRUE(Limiter.Allow(0x7F000001, Now + 1000)) << "a new sender after the flood is answered";
    EXPECT_TRUE(Limiter.Allow(CQueryRateLimiter::kMaxAddresses * 2 - 1, Now + 1000)) << "a recent sender too";
}

// Each of the 1000 addresses is new and has a full bucket of its own, so only the global budget
// caps the count.
TEST(QueryRateLimit, GlobalBudgetHoldsAcrossAddresses)
{
    CQueryRateLimiter Limiter;
    size_t Answered = 0;
    for (uint32_t Address = 0; Address < 1000; ++Address) // all within one millisecond
        Answered += Limiter.Allow(Address, 5000) ? 1 : 0;
    EXPECT_EQ(Answered, static_cast<size_t>(CQueryRateLimiter::kGlobalBurst));
    // Address 4242 is new yet refused: the global budget is empty, not its own bucket.
    EXPECT_FALSE(Limiter.Allow(4242, 5000));
    EXPECT_TRUE(Limiter.Allow(4242, 5010)); // two answers' worth refilled after 10 ms
}

// One address floods through the whole handler rather than through the limiter alone.
TEST(QueryRateLimit, FloodFromOneAddressGetsOnlyTheBurst)
{
    CLogCapture Capture;
    CSkylarkGameProtocolHandler Handler;
    size_t Answers = 0;
    for (int i = 0; i < 100; ++i)
    {
        // A new socket per datagram, so each socket records only its own answers; the request asks
        // for rules only.
        CRecordingSocket Socket(Concat({Header(1), {0x08}}), 0x0A000001);
        EXPECT_TRUE(Handler.ReceiveDatagram(&Socket));
        Answers += Socket.m_Answers.size();
    }
    // At least the burst and fewer than 20; the margin allows for tokens refilled while the loop
    // runs.
    EXPECT_GE(Answers, static_cast<size_t>(CQueryRateLimiter::kBurst));
    EXPECT_LT(Answers, 20u); // the loop runs far faster than the refill
}
} // namespace
