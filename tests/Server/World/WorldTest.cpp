// The world clock, the weather, the world timer and the bridge: how the clock advances and wraps,
// what is sent to whom and when, and the script interface as Lua scripts use it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Server/World/GameClock.h"
#include "tests/Engine/LogCapture.h"
#include "tests/Server/ScriptedServer.h"

namespace
{
using Tarnwell3D::RESOURCE_SCRIPT_JAVASCRIPT;
using Tarnwell3D::RESOURCE_SCRIPT_SQUIRREL;

struct tClock
{
    // Signed, because the Lua cases below expect the day to go to -1 when the hour is set below
    // zero.
    int32_t m_Day;
    int m_Hour;
    int m_Minute;
    // Thousandths of a minute, so 900 means 54 seconds and 500 means half a minute.
    double m_Fraction;
};

// One clock run. m_MinuteDuration is real seconds per game minute, and each entry of m_Frames is
// passed to Process, in order, as elapsed seconds.
struct ClockCase
{
    const char* m_pszName;
    tClock m_Start;
    double m_MinuteDuration;
    std::vector<double> m_Frames;
    tClock m_Expected;
};

// Worked examples: four 0.3 s frames at 1 s per minute give 1.2 minutes, so minute 1 with fraction
// 200. At 1/1440 s per minute a game day lasts one second, so 3 s adds 3 days. 1e10 / 1e-300
// exceeds the double range, and that case expects the clock to stay at zero. Zero, negative, NaN
// and infinite durations and a negative frame all leave the clock where it started.
const ClockCase kClockCases[] = {
    {"HalfSecondFramesMakeAnHour", {0, 10, 0, 0}, 1.0, std::vector<double>(120, 0.5), {0, 11, 0, 0}},
    {"FractionCarriesAcrossFrames", {0, 10, 0, 0}, 1.0, {0.3, 0.3, 0.3, 0.3}, {0, 10, 1, 200}},
    {"MidnightStartsANewDay", {4, 23, 59, 900}, 1.0, {0.2}, {5, 0, 0, 100}},
    {"SlowerMinutes", {0, 6, 0, 0}, 2.0, {1.0}, {0, 6, 0, 500}},
    {"ZeroDurationStandsStill", {0, 6, 30, 0}, 0.0, {5.0}, {0, 6, 30, 0}},
    {"NegativeDurationStandsStill", {0, 6, 30, 0}, -1.0, {5.0}, {0, 6, 30, 0}},
    {"NaNDurationStandsStill", {0, 6, 30, 0}, std::nan(""), {5.0}, {0, 6, 30, 0}},
    {"InfiniteDurationStandsStill", {0, 6, 30, 0}, std::numeric_limits<double>::infinity(), {5.0}, {0, 6, 30, 0}},
    {"NegativeFrameIsIgnored", {0, 6, 30, 0}, 1.0, {-5.0}, {0, 6, 30, 0}},
    {"TinyDurationWrapsByWholeDays", {0, 0, 0, 0}, 1.0 / 1440.0, {3.0}, {3, 0, 0, 0}},
    {"AbsurdFrameDoesNotOverflow", {0, 0, 0, 0}, 1e-300, {1e10}, {0, 0, 0, 0}},
};

class ClockTest : public testing::TestWithParam<ClockCase>
{
};

TEST_P(ClockTest, Advances)
{
    const ClockCase& Case = GetParam();
    CGameClock Clock;
    Clock.SetDay(Case.m_Start.m_Day);
    Clock.SetHour(Case.m_Start.m_Hour);
    Clock.SetMinute(Case.m_Start.m_Minute);
    // Converts thousandths of a minute to seconds. For example, 900 gives 54 s, so the start is
    // 23:59 plus 0.9 minute; a 0.2 s frame then adds 0.2 minute, crosses midnight and leaves 100.
    Clock.SetSecond(Case.m_Start.m_Fraction * 60.0 / 1000.0);
    // Set after the time fields; the frames below are measured against this duration.
    Clock.SetMinuteDuration(Case.m_MinuteDuration);
    for (double Frame : Case.m_Frames)
        Clock.Process(Frame);
    EXPECT_EQ(Clock.GetDay(), Case.m_Expected.m_Day);
    EXPECT_EQ(Clock.GetHour(), Case.m_Expected.m_Hour);
    EXPECT_EQ(Clock.GetMinute(), Case.m_Expected.m_Minute);
    // Compared with a tolerance because sums such as four 0.3 s frames are not exact in binary
    // floating point.
    EXPECT_NEAR(Clock.GetMinuteFraction(), Case.m_Expected.m_Fraction, 1e-6);
}

// Each case's m_pszName becomes the test name, so it has to be unique and a valid identifier.
INSTANTIATE_TEST_SUITE_P(World, ClockTest, testing::ValuesIn(kClockCases),
                         [](const testing::TestParamInfo<ClockCase>& Info) { return Info.param.m_pszName; });

// Maps a value given to SetMinuteDuration to the millisecond count that GetMinuteDurationMs
// reports.
struct DurationCase
{
    const char* m_pszName;
    double m_Seconds;
    uint32_t m_ExpectedMs;
};

// Seconds are truncated rather than rounded to milliseconds, so 1.9999 gives 1999. Negative values
// and NaN give 0, and anything beyond the uint32 range, infinity included, saturates at
// UINT32_MAX.
const DurationCase kDurationCases[] = {
    {"Default", 1.0, 1000},
    {"Truncated", 1.9999, 1999},
    {"Zero", 0.0, 0},
    {"Negative", -3.0, 0},
    {"NaN", std::nan(""), 0},
    {"TooLong", 1e12, UINT32_MAX},
    {"Infinite", std::numeric_limits<double>::infinity(), UINT32_MAX},
};

class MinuteDurationTest : public testing::TestWithParam<DurationCase>
{
};

TEST_P(MinuteDurationTest, IsClampedForTheWire)
{
    CGameClock Clock;
    Clock.SetMinuteDuration(GetParam().m_Seconds);
    EXPECT_EQ(Clock.GetMinuteDurationMs(), GetParam().m_ExpectedMs);
}

INSTANTIATE_TEST_SUITE_P(World, MinuteDurationTest, testing::ValuesIn(kDurationCases),
                         [](const testing::TestParamInfo<DurationCase>& Info) { return Info.param.m_pszName; });

// ---- Messages ------------------------------------------------------------------------------------

struct tWorldMessage
{
    // The id comes from the sent record; m_Payload holds the record's bytes after the first eight.
    uint32_t m_Id;
    std::vector<uint8_t> m_Payload;
    // Lets EXPECT_EQ compare whole messages and vectors of them.
    bool operator==(const tWorldMessage& Other) const { return m_Id == Other.m_Id && m_Payload == Other.m_Payload; }
};

// GoogleTest calls this to print a message in failure output: the id, a colon, then each payload
// byte as a decimal number.
void PrintTo(const tWorldMessage& Message, std::ostream* pOut)
{
    *pOut << Message.m_Id << ":";
    for (uint8_t Byte : Message.m_Payload)
        *pOut << " " << int(Byte);
}

// Only these five ids count in Take; any other traffic sent during a test is ignored.
bool IsWorldMessage(uint32_t Id)
{
    return Id == PACKET_WORLD_CLOCK || Id == PACKET_WORLD_WEATHER || Id == PACKET_WORLD_TIMER ||
           Id == PACKET_WORLD_SSV_BRIDGE || Id == PACKET_WORLD_MINUTE_DURATION;
}

// Writes Value as eight bytes, least significant first; for example, U64(1) is 1 followed by seven
// zero bytes.
std::vector<uint8_t> U64(uint64_t Value)
{
    std::vector<uint8_t> Bytes;
    for (int Shift = 0; Shift < 64; Shift += 8)
        Bytes.push_back(uint8_t(Value >> Shift));
    return Bytes;
}

class WorldMessagesTest : public testing::Test
{
protected:
    // Starts the scripted server bound to loopback with the given game string. Extra is appended
    // as further settings, such as <timesync>false</timesync>.
    void Start(const std::string& Game, const std::string& Extra = "")
    {
        ASSERT_TRUE(m_Server.Start("<bindip>127.0.0.1</bindip><game>" + Game + "</game>" + Extra)) << m_Log.Text();
    }
    // The world messages sent to the peer (or broadcast) since the last call.
    std::vector<tWorldMessage> Take(int Number)
    {
        // Scans everything recorded since the last Clear, so calling Take twice without Clear
        // returns the same messages again. A record with a null peer is a broadcast and counts for
        // every client number.
        std::vector<tWorldMessage> Found;
        for (const auto& Sent : m_Server.Transport().m_Sent)
            if (IsWorldMessage(Sent.Id()) && (Sent.peer == nullptr || Sent.peer == m_Server.Peer(Number)))
                Found.push_back({Sent.Id(), std::vector<uint8_t>(Sent.bytes.begin() + 8, Sent.bytes.end())});
        return Found;
    }
    // Tests call this after setup so that Take sees only what the step under test sends.
    void Clear() { m_Server.Transport().m_Sent.clear(); }
    CWorld& World() { return m_Server.Server().GetWorld(); }

    // Declared before m_Server, so it is constructed first and destroyed last; its text is
    // streamed into assertion failures.
    CLogCapture m_Log;
    CScriptedServer m_Server;
};

// A join sends minute duration, clock, weather, timer and bridge, in that order. The bridge is
// included because the game is gta:iii.
TEST_F(WorldMessagesTest, JoiningClientGetsTheWholeWorldInOrder)
{
    Start("gta:iii");
    World().GetClock().SetHour(7);
    World().GetClock().SetMinute(5);
    World().SetWeather(3, false);
    m_Server.Admit(0, "Ann", 1);
    // Drops what admission sent, so only the reply to PACKET_JOINED_GAME is checked.
    Clear();
    m_Server.Send(0, PACKET_JOINED_GAME, {});
    const std::vector<tWorldMessage> Got = Take(0);
    ASSERT_EQ(Got.size(), 5u);
    EXPECT_EQ(Got[0], (tWorldMessage{PACKET_WORLD_MINUTE_DURATION, {0xE8, 0x03, 0, 0}}));
    // The clock payload starts with the hour and minute set above.
    EXPECT_EQ(Got[1], (tWorldMessage{PACKET_WORLD_CLOCK, {7, 5, 0, 0}}));
    EXPECT_EQ(Got[2], (tWorldMessage{PACKET_WORLD_WEATHER, {1, 3}})); // forced on join
    // Only the id is compared, since the timer payload depends on the server's tick source.
    EXPECT_EQ(Got[3].m_Id, uint32_t(PACKET_WORLD_TIMER));
    EXPECT_EQ(Got[4], (tWorldMessage{PACKET_WORLD_SSV_BRIDGE, U64(1)}));
}

// Raw ids are listed in the order they must arrive. m_GameId is the game number given to Admit for
// that game string.
struct JoinCase
{
    const char* m_pszName;
    const char* m_pszGame;
    uint8_t m_GameId;
    const char* m_pszSettings;
    std::vector<uint32_t> m_ExpectedIds;
    // gta:iv defaults to 2000 ms and the other games to 1000 ms. A negative configured duration is
    // sent as 0, as in MinuteDurationTest.
    uint32_t m_ExpectedDurationMs;
};

const JoinCase kJoinCases[] = {
    {"ViceCityHasNoBridge", "gta:vc", 2, "", {130, 103, 104, 109}, 1000},
    {"IVDefaultsToTwoSeconds", "gta:iv", 5, "", {130, 103, 104, 109}, 2000},
    {"ConfiguredDuration", "gta:iv", 5, "<minuteduration>0.5</minuteduration>", {130, 103, 104, 109}, 500},
    {"NegativeDurationSentAsZero", "gta:sa", 3, "<minuteduration>-4</minuteduration>", {130, 103, 104, 109}, 0},
    {"NoTimeSync", "gta:sa", 3, "<timesync>false</timesync>", {130, 104, 109}, 1000},
    {"NoWeatherSync", "gta:sa", 3, "<weathersync>false</weathersync>", {130, 103, 109}, 1000},
};

class WorldJoinTest : public WorldMessagesTest, public testing::WithParamInterface<JoinCase>
{
};

TEST_P(WorldJoinTest, SendsWhatTheSettingsAllow)
{
    const JoinCase& Case = GetParam();
    Start(Case.m_pszGame, Case.m_pszSettings);
    m_Server.Admit(0, "Ann", Case.m_GameId);
    Clear();
    m_Server.Send(0, PACKET_JOINED_GAME, {});
    std::vector<uint32_t> Ids;
    // Sentinel: if no four-byte minute duration message arrives, the value stays 12345 and fails
    // the comparison.
    uint32_t DurationMs = 12345;
    for (const tWorldMessage& Message : Take(0))
    {
        Ids.push_back(Message.m_Id);
        // The size check keeps memcpy from reading past a short payload; the bytes are copied in
        // host order.
        if (Message.m_Id == PACKET_WORLD_MINUTE_DURATION && Message.m_Payload.size() == 4)
            memcpy(&DurationMs, Message.m_Payload.data(), 4);
    }
    EXPECT_EQ(Ids, Case.m_ExpectedIds);
    EXPECT_EQ(DurationMs, Case.m_ExpectedDurationMs);
}

INSTANTIATE_TEST_SUITE_P(World, WorldJoinTest, testing::ValuesIn(kJoinCases),
                         [](const testing::TestParamInfo<JoinCase>& Info) { return Info.param.m_pszName; });

// Checks the ten-second cycle. 99 frames of 0.1 s stay just under ten seconds, and one more 0.2 s
// frame crosses it.
TEST_F(WorldMessagesTest, EveryTenSecondsEachClientGetsTimerClockAndWeather)
{
    Start("gta:sa");
    m_Server.Join(0, "Ann", 3);
    m_Server.Admit(1, "Bob", 3); // not joined yet: still a client of the world
    World().SetWeather(9, true);
    // Process(0.0) sends what the weather change queued, and Clear then drops it, so only the
    // periodic send is seen.
    World().Process(0.0);
    Clear();
    for (int Frame = 0; Frame < 99; ++Frame)
        World().Process(0.1);
    EXPECT_TRUE(Take(0).empty()) << "nothing before ten seconds";
    World().Process(0.2);
    for (int Number : {0, 1})
    {
        const std::vector<tWorldMessage> Got = Take(Number);
        ASSERT_EQ(Got.size(), 3u) << Number;
        EXPECT_EQ(Got[0].m_Id, uint32_t(PACKET_WORLD_TIMER));
        EXPECT_EQ(Got[1].m_Id, uint32_t(PACKET_WORLD_CLOCK));
        // SetWeather(9, true) forced the weather, so the first weather byte is 1.
        EXPECT_EQ(Got[2], (tWorldMessage{PACKET_WORLD_WEATHER, {1, 9}}));
    }
}

// Eleven one-second frames at the default 1 s per minute reach minute 11. Crossing ten seconds
// triggers a periodic send, and none of its messages is a clock message.
TEST_F(WorldMessagesTest, WithoutTimeSyncTheClockStillRuns)
{
    Start("gta:sa", "<timesync>false</timesync>");
    m_Server.Join(0, "Ann", 3);
    Clear();
    for (int Frame = 0; Frame < 11; ++Frame)
        World().Process(1.0);
    for (const tWorldMessage& Message : Take(0))
        EXPECT_NE(Message.m_Id, uint32_t(PACKET_WORLD_CLOCK));
    EXPECT_EQ(World().GetClock().GetMinute(), 11);
}

TEST_F(WorldMessagesTest, BridgeGoesToGTAIIIClientsWithTheTimerItWasEnabledAt)
{
    Start("gta:iii");
    m_Server.Join(0, "Ann", 1);
    uint64_t Now = 1000;
    // A second world with an injected tick source. It shares the server's machines, so its
    // messages reach the same recorded transport as the joined client.
    CWorld World(&m_Server.Server().GetMachines(), [&] { return Now; });
    World.SetSettings({1, true, true});
    // Ticks and frame time both advance by 2.5 s, so the timer reads 2500 ticks since this world
    // was built.
    Now += 2500;
    World.Process(2.5);
    Clear();
    World.SetSSVBridgeEnabled(false);
    // Disabling sends a bridge value of zero.
    EXPECT_EQ(Take(0), (std::vector<tWorldMessage>{{PACKET_WORLD_SSV_BRIDGE, U64(0)}}));
    Clear();
    World.SetSSVBridgeEnabled(true);
    // Enabling sends the timer value at that moment: 3500 - 1000 = 2500.
    EXPECT_EQ(Take(0), (std::vector<tWorldMessage>{{PACKET_WORLD_SSV_BRIDGE, U64(2500)}}));
    EXPECT_TRUE(World.IsSSVBridgeEnabled());
}

TEST_F(WorldMessagesTest, BridgeIsNotSentToOtherGames)
{
    Start("gta:vc");
    m_Server.Join(0, "Ann", 2);
    Clear();
    World().SetSSVBridgeEnabled(false);
    // Changing the bridge on a gta:vc server sends nothing, unlike the gta:iii test above.
    EXPECT_TRUE(Take(0).empty());
}

TEST_F(WorldMessagesTest, TimerSurvivesTheTickCounterWrapping)
{
    Start("gta:sa");
    // Starts 0x100 ticks below 2^32, so adding 0x200 crosses 2^32; the timer must still report the
    // 0x200 ticks that elapsed.
    uint64_t Now = 0xFFFFFF00u;
    CWorld World(&m_Server.Server().GetMachines(), [&] { return Now; });
    Now += 0x200; // past 2^32
    World.Process(0.5);
    EXPECT_EQ(World.GetTimer(), 0x200u);
}

// ---- Scripts ------------------------------------------------------------------------------------

struct ScriptCase
{
    const char* m_pszName;
    // Lua run as one chunk; a failing assert() raises an error, and the test expects Run to
    // succeed. For example, hour -1 becomes hour 23 of day -1, seconds -30 from 10:00 borrow to
    // 9:59:30, and weather 260 keeps 260 - 256 = 4.
    const char* m_pszScript;
};

// Each runs on a fresh GTA III server with one joined client; the script asserts with assert().
const ScriptCase kLuaCases[] = {
    {"HourWrapsForward", "gta.time.hour = 25 assert(gta.time.hour == 1 and gta.time.day == 1)"},
    {"HourWrapsBackward", "gta.time.hour = -1 assert(gta.time.hour == 23 and gta.time.day == -1)"},
    {"MinuteCarriesIntoTheHour",
     "gta.time.hour = 10 gta.time.minute = 75 assert(gta.time.hour == 11 and gta.time.minute == 15)"},
    {"SecondsCarryIntoTheMinute", "gta.time.hour = 10 gta.time.second = 90\n"
                                  "assert(gta.time.minute == 1 and gta.time.second == 30, gta.time.second)"},
    {"NegativeSecondsBorrow", "gta.time.hour = 10 gta.time.second = -30\n"
                              "assert(gta.time.hour == 9 and gta.time.minute == 59 and gta.time.second == 30)"},
    {"DaySetsOnly", "gta.time.day = 42 assert(gta.time.day == 42 and gta.time.hour == 0)"},
    {"GameIsTheSameNamespace", "game.time.hour = 5 assert(gta.time.hour == 5)"},
    {"WeatherKeepsTheLowByte", "gta.weather = 260 assert(gta.weather == 4)"},
    {"ForceWeather", "gta.forceWeather(7) assert(gta.weather == 7)"},
    {"ForceWeatherWantsANumber", "local ok, err = pcall(gta.forceWeather, 'rain') assert(not ok and err, err)"},
    {"MinuteDurationReadsBack", "gta.time.minuteDuration = 0.25 assert(gta.time.minuteDuration == 0.25)"},
    {"BridgeReadsBack", "assert(gta.ssvBridgeEnabled) gta.ssvBridgeEnabled = false assert(not gta.ssvBridgeEnabled)"},
    {"HourWantsANumber", "local ok = pcall(function() gta.time.hour = 'noon' end) assert(not ok)"},
};

class WorldScriptTest : public WorldMessagesTest, public testing::WithParamInterface<ScriptCase>
{
};

// Runs on gta:iii, where the bridge exists; BridgeReadsBack expects the bridge to be enabled at
// the start.
TEST_P(WorldScriptTest, Lua)
{
    Start("gta:iii");
    m_Server.Join(0, "Ann", 1);
    EXPECT_TRUE(m_Server.Run(GetParam().m_pszScript)) << m_Log.Text();
}

INSTANTIATE_TEST_SUITE_P(World, WorldScriptTest, testing::ValuesIn(kLuaCases),
                         [](const testing::TestParamInfo<ScriptCase>& Info) { return Info.param.m_pszName; });

// Run itself does not send clock and weather set by a script. The next Process sends clock then
// weather, with forced byte 0 because plain gta.weather does not force it.
TEST_F(WorldMessagesTest, ScriptClockChangeIsSentAtTheNextWorldStep)
{
    Start("gta:sa");
    m_Server.Join(0, "Ann", 3);
    Clear();
    ASSERT_TRUE(m_Server.Run("gta.time.hour = 13 gta.time.minute = 45 gta.weather = 2")) << m_Log.Text();
    EXPECT_TRUE(Take(0).empty());
    World().Process(0.0);
    EXPECT_EQ(Take(0),
              (std::vector<tWorldMessage>{{PACKET_WORLD_CLOCK, {13, 45, 0, 0}}, {PACKET_WORLD_WEATHER, {0, 2}}}));
}

// Unlike clock and weather, a script's minute duration change is sent during Run with no world
// step. The payload is the new duration in milliseconds.
TEST_F(WorldMessagesTest, ScriptMinuteDurationIsSentAtOnce)
{
    Start("gta:sa");
    m_Server.Join(0, "Ann", 3);
    Clear();
    ASSERT_TRUE(m_Server.Run("gta.time.minuteDuration = 1.5")) << m_Log.Text();
    EXPECT_EQ(Take(0), (std::vector<tWorldMessage>{{PACKET_WORLD_MINUTE_DURATION, {0xDC, 0x05, 0, 0}}}));
}

struct LanguageCase
{
    const char* m_pszName;
    Tarnwell3D::eResourceScriptKind m_Kind;
    const char* m_pszScript;
};

// Same clock rules in other languages. In JavaScript, hour 26 becomes hour 2 of day 1. In
// Squirrel, minute 130 from midnight becomes 2:10, and weather 300 keeps 300 - 256 = 44.
const LanguageCase kLanguageCases[] = {
    {"JavaScript", RESOURCE_SCRIPT_JAVASCRIPT,
     "gta.time.hour = 26; gta.forceWeather(3);\n"
     "if (gta.time.hour !== 2 || gta.time.day !== 1 || gta.weather !== 3) throw new Error('clock');"},
    {"Squirrel", RESOURCE_SCRIPT_SQUIRREL,
     "gta.time.minute = 130; gta.weather = 300;\n"
     "if (gta.time.hour != 2 || gta.time.minute != 10 || gta.weather != 44) throw \"clock\";"},
};

class WorldLanguageTest : public WorldMessagesTest, public testing::WithParamInterface<LanguageCase>
{
};

// Runs on gta:sa with no client joined; a throw in the script would make Run fail the case.
TEST_P(WorldLanguageTest, SameFunctions)
{
    Start("gta:sa");
    EXPECT_TRUE(m_Server.Run(GetParam().m_pszScript, GetParam().m_Kind)) << m_Log.Text();
}

INSTANTIATE_TEST_SUITE_P(World, WorldLanguageTest, testing::ValuesIn(kLanguageCases),
                         [](const testing::TestParamInfo<LanguageCase>& Info) { return Info.param.m_pszName; });
} // namespace
