// The listing announcer in process, against the listing double on loopback: the registration's
// bytes, the updates, nothing sent before the handshake, the service's log lines, and the waits
// between attempts. The test drives Pulse itself, so retry delays pass without waiting for them.
#include <gtest/gtest.h>

#include <thread>

#include "Network/Packet.h"
#include "tests/Engine/LogCapture.h"
#include "tests/Server/InProcessServer.h"
#include "tests/Server/ListingServiceDouble.h"
#include "tests/Server/ServerProcessTools.h"

using namespace std::chrono_literals;

namespace
{
using tListed = CListingServiceDouble::tMessage;

// A length byte followed by the text; the size is cast to char, so this matches only texts of at
// most 255 bytes.
std::string Text(const std::string& Value)
{
    return std::string(1, static_cast<char>(Value.size())) + Value;
}

// Each int becomes one byte, so Bytes({0xFF, 0x01}) is two bytes long.
std::string Bytes(std::initializer_list<int> Values)
{
    std::string Result;
    for (int Value : Values)
        Result.push_back(static_cast<char>(Value));
    return Result;
}

// ANSI colour prefixes the captured console puts before warning and information lines;
// ServiceLogTest tells the logged level by them.
const char kWarnColour[] = "\033[33;1m";
const char kInfoColour[] = "\033[32;1m";

class MasterlistAnnouncerTest : public testing::Test
{
protected:
    // One listing double for the suite: stopping CivetWeb takes up to two seconds.
    static void SetUpTestSuite()
    {
        // Created once and deleted in TearDownTestSuite; each test only resets it in SetUp,
        // waiting up to ten seconds.
        s_pListing = new CListingServiceDouble;
        ASSERT_TRUE(s_pListing->Start());
    }
    static void TearDownTestSuite()
    {
        delete s_pListing;
        s_pListing = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(m_Listing.Reset(10s)); }

    void StartServer(const std::string& ListingAddress, const std::string& Extra = "")
    {
        // Extra goes after the listing address, so a case can add a password or a player limit to
        // the same base config.
        ASSERT_TRUE(m_Server.Start("<bindip>127.0.0.1</bindip><port>22123</port><servername>Test</servername>"
                                   "<gamemode>DM</gamemode><serverbrowser>true</serverbrowser><serverlistingurl>" +
                                   ListingAddress + "</serverlistingurl>" + Extra))
            << m_Capture.Text();
    }
    std::string DoubleAddress() const { return "127.0.0.1:" + std::to_string(m_Listing.GetPort()); }
    CMasterlistAnnouncer& Announcer() { return m_Server.Server().GetMasterlist(); }

    // Pulses without letting time pass until the predicate holds; false after the timeout.
    template <typename TPredicate> bool PulseUntil(TPredicate Predicate, std::chrono::milliseconds Timeout = 10s)
    {
        // Every pass calls Pulse with zero elapsed time, so no retry timer counts down while the
        // test waits; the 5 ms sleeps leave time for the loopback traffic.
        for (auto End = std::chrono::steady_clock::now() + Timeout; std::chrono::steady_clock::now() < End;)
        {
            Announcer().Pulse(0.0f);
            if (Predicate())
                return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }
    bool Connect()
    {
        // Connected means both the announcer's state and at least one message, the registration,
        // received by the double.
        return PulseUntil([&] { return Announcer().GetState() == CMasterlistAnnouncer::STATE_CONNECTED; }) &&
               m_Listing.WaitForMessages(1, 10s);
    }
    // Pulses until the attempt under way has failed and been handled.
    bool AwaitFailure()
    {
        return PulseUntil([&] { return Announcer().GetState() == CMasterlistAnnouncer::STATE_IDLE; });
    }
    size_t Count(const std::string& Line)
    {
        const std::string Log = m_Capture.Text();
        size_t Found = 0;
        // Searching from At + 1 counts overlapping matches too; the whole capture is read each
        // time, so counts include lines from earlier in the test.
        for (size_t At = Log.find(Line); At != std::string::npos; At = Log.find(Line, At + 1))
            ++Found;
        return Found;
    }
    std::string Registration()
    {
        // Tests compare a payload received by the double with this minus its first byte.
        Packet Message;
        Announcer().WriteRegistration(&Message);
        return std::string(reinterpret_cast<const char*>(Message.GetData()), Message.GetLength());
    }

    static CListingServiceDouble* s_pListing;
    // Bound when the fixture is built, which gtest does after SetUpTestSuite has created the
    // double.
    CListingServiceDouble& m_Listing = *s_pListing;
    CLogCapture m_Capture; // first: the context outlives the server
    CInProcessServer m_Server;
};
CListingServiceDouble* MasterlistAnnouncerTest::s_pListing = nullptr;

// The registration written out by hand: flags, 1, game, 0, port, capacity, count, the occupied
// slots (the console's 255 as 0xFF 0x01), name, game mode, version.
struct RegistrationCase
{
    const char* name;
    const char* extraConfig;
    // admitAlice admits Alice into slot 0 before the layout is read, so her entry comes before the
    // console's.
    bool admitAlice;
    std::string expected;
};

void PrintTo(const RegistrationCase& c, std::ostream* os)
{
    *os << c.name;
}

// The name and game mode from StartServer's fixed config, then three closing bytes common to every
// case.
const std::string kTail = Text("Test") + Text("DM") + Bytes({1, 0, 0});

const RegistrationCase kRegistrationCases[] = {
    {"ConsoleOnly", "", false,
     Bytes({0, 13, 1}) + Text("gta:iii") + Bytes({0, 0xEB, 0xAC, 0x01, 32, 0, 0xFF, 0x01}) + Text("Console") +
         Text("gta:iii") + kTail},
    {"OnePlayerInSlotZero", "", true,
     Bytes({0, 13, 1}) + Text("gta:iii") + Bytes({0, 0xEB, 0xAC, 0x01, 32, 1, 0}) + Text("Alice") + Text("gta:iii") +
         Bytes({0xFF, 0x01}) + Text("Console") + Text("gta:iii") + kTail},
    {"PasswordSetsBitOne", "<password>secret</password><maxplayers>127</maxplayers>", false,
     Bytes({0, 15, 1}) + Text("gta:iii") + Bytes({0, 0xEB, 0xAC, 0x01, 127, 0, 0xFF, 0x01}) + Text("Console") +
         Text("gta:iii") + kTail},
};

class RegistrationTest : public MasterlistAnnouncerTest, public testing::WithParamInterface<RegistrationCase>
{
};

TEST_P(RegistrationTest, MatchesTheLayout)
{
    StartServer(DoubleAddress(), GetParam().extraConfig);
    if (GetParam().admitAlice)
    {
        ASSERT_NE(m_Server.Admit(0, "Alice", 1), nullptr) << m_Capture.Text();
    }
    // The layout is read straight from WriteRegistration, without any connection to the double.
    EXPECT_EQ(Registration(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Listing, RegistrationTest, testing::ValuesIn(kRegistrationCases),
                         [](const testing::TestParamInfo<RegistrationCase>& info)
                         { return std::string(info.param.name); });

// One connection carries the registration and then one message per change, in the order the
// changes were made.
TEST_F(MasterlistAnnouncerTest, RegistersThenSendsEveryChange)
{
    StartServer(DoubleAddress());
    ASSERT_TRUE(Connect()) << m_Capture.Text();
    // Taken right after connecting and before Alice joins, so it equals the first message sent.
    const std::string Registered = Registration().substr(1);
    CGTAClient* pAlice = m_Server.Admit(0, "Alice", 1);
    ASSERT_NE(pAlice, nullptr);
    // Length 14 spans "Renamed", the zero byte and "hidden"; only the text before the zero reaches
    // the listing.
    m_Server.Server().SetServerName("Renamed\0hidden", 14);
    m_Server.Server().SetGameMode("Race", 4);
    m_Server.Disconnect(0, 1);
    // Five: the registration, then one message each for Alice joining, the name, the game mode and
    // Alice leaving.
    ASSERT_TRUE(m_Listing.WaitForMessages(5, 10s));

    const std::vector<tListed> Messages = m_Listing.GetMessages();
    ASSERT_EQ(Messages.size(), 5u);
    EXPECT_EQ(Messages[0].m_Id, LISTING_PACKET_REGISTER);
    EXPECT_EQ(Messages[0].m_Payload, Registered);
    EXPECT_EQ(Messages[1].m_Id, LISTING_PACKET_PLAYER_ADD);
    EXPECT_EQ(Messages[1].m_Payload, Bytes({0}) + Text("Alice") + Text("gta:iii"));
    EXPECT_EQ(Messages[2].m_Id, LISTING_PACKET_NAME);
    EXPECT_EQ(Messages[2].m_Payload, Text("Renamed")); // cut at the zero byte
    EXPECT_EQ(Messages[3].m_Id, LISTING_PACKET_GAME_MODE);
    EXPECT_EQ(Messages[3].m_Payload, Text("Race"));
    EXPECT_EQ(Messages[4].m_Id, LISTING_PACKET_PLAYER_REMOVE);
    EXPECT_EQ(Messages[4].m_Payload, Bytes({0}));
    const std::vector<CListingServiceDouble::tVisit> Visits = m_Listing.GetVisits();
    ASSERT_EQ(Visits.size(), 1u);
    // Exactly one visit, with this protocol and the engine context's user agent.
    EXPECT_EQ(Visits[0].m_Protocol, "ws_serverlisting3");
    EXPECT_EQ(Visits[0].m_UserAgent, Tarnwell3D::Context::Get()->GetUserAgent());
    EXPECT_EQ(Count("Connected to the server listing"), 1u);
}

TEST_F(MasterlistAnnouncerTest, NothingIsSentBeforeTheHandshakeIsHandled)
{
    StartServer(DoubleAddress());
    // A single pulse starts the attempt; its handshake is not handled until a later pulse, inside
    // Connect.
    Announcer().Pulse(0.0f); // the attempt is under way, its handshake not yet handled here
    ASSERT_EQ(Announcer().GetState(), CMasterlistAnnouncer::STATE_CONNECTING);
    ASSERT_TRUE(m_Listing.WaitForOpen(true, 10s));
    ASSERT_NE(m_Server.Admit(0, "Alice", 1), nullptr);
    // These changes happen while connecting, so they are expected inside the registration, not as
    // messages of their own.
    m_Server.Server().SetGameMode("Race", 4);
    ASSERT_TRUE(Connect());
    // Gives any message sent for the changes time to arrive before they are counted.
    std::this_thread::sleep_for(200ms);
    const std::vector<tListed> Messages = m_Listing.GetMessages();
    ASSERT_EQ(Messages.size(), 1u); // the registration, already holding Alice and the new mode
    EXPECT_EQ(Messages[0].m_Id, LISTING_PACKET_REGISTER);
    EXPECT_NE(Messages[0].m_Payload.find(Text("Alice")), std::string::npos);
    EXPECT_NE(Messages[0].m_Payload.find(Text("Race")), std::string::npos);
}

// A log line from the service: its level when the server knows it, information otherwise, and
// never a control character.
struct ServiceLogCase
{
    const char* name;
    std::string frame;
    const char* colour;
    const char* logged; // null: dropped
};

void PrintTo(const ServiceLogCase& c, std::ostream* os)
{
    *os << c.name;
}

// Only the first four frames should be logged; the last three log nothing and the connection stays
// up, as the state check at the end of the test requires; in ControlCharactersStripped the newline
// and escape byte are removed while the other characters stay, so the service cannot start a line
// or move the cursor.
const ServiceLogCase kServiceLogCases[] = {
    {"WarningLevel", Bytes({5, 4, 5}) + "hello", kWarnColour, "hello"},
    {"UnknownLevelIsInformation", Bytes({5, 9, 5}) + "above", kInfoColour, "above"},
    {"HugeLevelIsInformation", Bytes({5, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 4}) + "huge", kInfoColour, "huge"},
    {"ControlCharactersStripped", Bytes({5, 4, 21}) + "fake\n[ERROR] \x1b[2Jline", kWarnColour, "fake[ERROR] [2Jline"},
    {"TextBeyondTheFrame", Bytes({5, 4, 40}) + "short", nullptr, nullptr},
    {"LevelCutShort", Bytes({5, 0x80}), nullptr, nullptr},
    {"OtherIdsIgnored", Bytes({0, 4, 5}) + "other", nullptr, nullptr},
};

class ServiceLogTest : public MasterlistAnnouncerTest, public testing::WithParamInterface<ServiceLogCase>
{
};

TEST_P(ServiceLogTest, LogsWhatTheServiceSays)
{
    StartServer(DoubleAddress());
    ASSERT_TRUE(Connect()) << m_Capture.Text();
    ASSERT_TRUE(m_Listing.SendRaw(GetParam().frame));
    // The marker follows on the same connection, so once it is logged the frame before it has been
    // handled; it is searched in the information colour.
    ASSERT_TRUE(m_Listing.SendLog(3, "marker")); // follows on the same connection
    ASSERT_TRUE(PulseUntil([&] { return Count("marker") == 1; })) << m_Capture.Text();
    // What was logged between the connection and the marker line.
    const std::string Log = m_Capture.Text();
    const std::string Connected = "Connected to the server listing\033[0;0m\n";
    // Just past the connected line and its colour reset; what lies between here and the marker
    // came from the frame alone.
    const size_t Start = Log.find(Connected) + Connected.size();
    const std::string Between = Log.substr(Start, Log.find(std::string(kInfoColour) + "marker") - Start);
    const std::string Expected =
        GetParam().logged != nullptr ? std::string(GetParam().colour) + GetParam().logged + "\033[0;0m\n" : "";
    EXPECT_EQ(Between, Expected) << Log;
    EXPECT_EQ(Announcer().GetState(), CMasterlistAnnouncer::STATE_CONNECTED);
}

INSTANTIATE_TEST_SUITE_P(Listing, ServiceLogTest, testing::ValuesIn(kServiceLogCases),
                         [](const testing::TestParamInfo<ServiceLogCase>& info)
                         { return std::string(info.param.name); });

// Each round lets an attempt fail, reads the wait, and spends it in steps: 0.5 s short of it
// nothing is retried, then the last 0.5 s completes it.
TEST_F(MasterlistAnnouncerTest, FailedAttemptsWaitLongerEachTime)
{
    // FindFreePort reserves a port under its lock file and below the ephemeral range, and nothing
    // is started on it, so every attempt fails.
    StartServer("127.0.0.1:" + std::to_string(FindFreePort())); // nobody listens
    std::vector<float> Waits;
    for (int Attempt = 0; Attempt < 4; ++Attempt)
    {
        Announcer().Pulse(0.0f);
        ASSERT_TRUE(AwaitFailure()) << m_Capture.Text();
        Waits.push_back(Announcer().GetRetryTimer());
        Announcer().Pulse(Waits.back() - 0.5f);
        Announcer().Pulse(0.0f);
        // Attempt + 1 connection lines at this point means no new attempt began before the whole
        // wait had passed.
        EXPECT_EQ(Count("Connecting to the server listing..."), size_t(Attempt + 1)) << "retried too early";
        Announcer().Pulse(0.5f);
    }
    // The wait starts at five seconds and doubles after each failure.
    EXPECT_EQ(Waits, (std::vector<float>{5, 10, 20, 40}));
    EXPECT_EQ(Count("Failed to connect to the server listing"), 4u);
}

TEST_F(MasterlistAnnouncerTest, AnUnusableAddressWaitsThirtySeconds)
{
    // A port that is not a number fails within the one pulse, with its own message and a fixed 30
    // s wait instead of the growing one.
    StartServer("127.0.0.1:notaport");
    Announcer().Pulse(0.0f);
    EXPECT_EQ(Announcer().GetState(), CMasterlistAnnouncer::STATE_IDLE);
    EXPECT_EQ(Announcer().GetRetryTimer(), 30.0f);
    EXPECT_EQ(Count("Failed connecting to the server listing!"), 1u);
}

TEST_F(MasterlistAnnouncerTest, ADroppedConnectionRegistersAgainFiveSecondsLater)
{
    StartServer(DoubleAddress());
    m_Listing.SetRefusing(true); // one failed handshake first: success must reset the growing wait
    Announcer().Pulse(0.0f);
    ASSERT_TRUE(AwaitFailure()) << m_Capture.Text();
    m_Listing.SetRefusing(false);
    // Five seconds covers the first wait after the refused handshake.
    Announcer().Pulse(5.0f);
    ASSERT_TRUE(Connect()) << m_Capture.Text();
    ASSERT_NE(m_Server.Admit(0, "Alice", 1), nullptr);
    // Two messages: the registration and Alice joining.
    ASSERT_TRUE(m_Listing.WaitForMessages(2, 10s));

    m_Listing.Drop();
    ASSERT_TRUE(AwaitFailure()) << m_Capture.Text();
    EXPECT_EQ(Count("Disconnected from server listing"), 1u);
    // Five, not ten, although one attempt failed earlier: the successful connection started the
    // waits over.
    EXPECT_EQ(Announcer().GetRetryTimer(), 5.0f);
    Announcer().Pulse(5.0f);
    ASSERT_TRUE(PulseUntil([&] { return m_Listing.GetMessages().size() >= 3; })) << m_Capture.Text();
    const tListed Again = m_Listing.GetMessages()[2];
    EXPECT_EQ(Again.m_Id, LISTING_PACKET_REGISTER);
    // Registration is rebuilt from the current state, so the second one lists Alice, who joined
    // after the first.
    EXPECT_EQ(Again.m_Payload, Registration().substr(1)); // the current players, Alice included
    EXPECT_NE(Again.m_Payload.find(Text("Alice")), std::string::npos);
    // Three visits: the refused handshake, the first connection and the one after the drop.
    EXPECT_EQ(m_Listing.GetVisits().size(), 3u);
}
} // namespace
