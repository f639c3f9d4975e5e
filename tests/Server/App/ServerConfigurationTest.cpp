/*
 * Tests how server.xml settings and command-line options become server state. CServerFixture
 * parses a configuration body and exposes the server and its console text. Each Getter renders one
 * piece of server state as a string, so accepted cases compare a value and look for a logged
 * message, while refused cases expect Parse to fail with an exact message. Options are read by
 * CCommandLineOptions and applied after the configuration through ApplyCommandLine. The remaining
 * tests load whole files and check the log file written under the program's folder.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <functional>
#include <string>
#include <vector>

#include "Engine/OS.h"
#include "Server/App/CommandLineOptions.h"
#include "tests/Server/ServerTestSupport.h"

namespace
{
// Reads one setting from a parsed server and renders it as text, so cases of any type compare as
// strings.
typedef std::function<std::string(CGTAServer&)> Getter;

template <typename T> std::string Text(T Value)
{
    return std::to_string(Value);
}

// %g prints 50.5 as 50.5 and 200 as 200, where std::to_string would give 50.500000 and 200.000000.
std::string Text(float Value)
{
    char szBuffer[32];
    snprintf(szBuffer, sizeof(szBuffer), "%g", Value);
    return szBuffer;
}

// Joins the four parts of the minimum client version with dots, so 1.5 becomes 1.5.0.0.
std::string Version(const CGTAServer& Server)
{
    const int* pVersion = Server.GetSettings().m_MinClientVersion;
    return Text(pVersion[0]) + "." + Text(pVersion[1]) + "." + Text(pVersion[2]) + "." + Text(pVersion[3]);
}

// Each rule as name=value; in the server's order, including the Version rule that exists even when
// no rule is configured.
std::string Rules(const CGTAServer& Server)
{
    std::string Out;
    for (const CBaseServer::tRule& Rule : Server.GetRules())
        Out += Rule.m_Name + "=" + Rule.m_Value + ";";
    return Out;
}

// Each resource to start, each name followed by a semicolon.
std::string Resources(const CGTAServer& Server)
{
    std::string Out;
    for (const std::string& Name : Server.GetResourcesToStart())
        Out += Name + ";";
    return Out;
}

// Settings that are accepted: the key text in, the value read out, and the message logged (if any).
struct AcceptedCase
{
    const char* m_Name;
    // The body given to Parse; an empty body leaves every setting at its default.
    std::string m_Body;
    Getter m_Get;
    std::string m_Expected;
    // Text the console must contain; when empty, the console is not checked.
    std::string m_Message;
};

// Names the case in gtest output instead of dumping its bytes and std::function.
void PrintTo(const AcceptedCase& c, std::ostream* os)
{
    *os << c.m_Name;
}

// Keys match in any case and the first occurrence wins. An empty element keeps the default, and
// text longer than its field is cut, 70 letters to 63. A negative script limit, an unknown sync
// method or priority, or a cvar, rule or anticheat file missing an attribute is logged and
// replaced or skipped. For serverbrowser, yes keeps the default while 1 sets it. Rule names keep
// their case but cvar names do not, so the second foo replaces Foo. Resources come from any
// element with src, starting at the first resource element.
const AcceptedCase kAcceptedCases[] = {
    {"MaxPlayersDefault", "", [](CGTAServer& s) { return Text(s.GetSettings().m_MaxPlayers); }, "32", ""},
    {"MaxPlayersWithoutText", "<maxplayers></maxplayers>",
     [](CGTAServer& s) { return Text(s.GetSettings().m_MaxPlayers); }, "32", ""},
    {"MaxPlayersUpperBound", "<maxplayers>127</maxplayers>",
     [](CGTAServer& s) { return Text(s.GetSettings().m_MaxPlayers); }, "127", ""},
    {"ServerNameCutTo63Bytes", "<servername>" + std::string(70, 'n') + "</servername>",
     [](CGTAServer& s) { return s.GetServerName(); }, std::string(63, 'n'), ""},
    {"PortsDefault", "",
     [](CGTAServer& s)
     {
         // By default the HTTP server shares the game port, 22000, and RCon uses 23000.
         return Text(s.GetSettings().m_Port) + "," + Text(s.GetSettings().m_HttpPort) + "," +
                Text(s.GetSettings().m_RConPort);
     },
     "22000,22000,23000", ""},
    {"PortBounds", "<port>0</port><httpport> 65535 </httpport><rconport>1</rconport>",
     [](CGTAServer& s)
     {
         // Both ends of the range, 0 and 65535, are accepted, and the spaces around 65535 are
         // ignored.
         return Text(s.GetSettings().m_Port) + "," + Text(s.GetSettings().m_HttpPort) + "," +
                Text(s.GetSettings().m_RConPort);
     },
     "0,65535,1", ""},
    {"FirstOccurrenceOfAKeyCounts", "<PORT>1</PORT><port>2</port>",
     [](CGTAServer& s) { return Text(s.GetSettings().m_Port); }, "1", ""},
    {"MatchingPortsWithoutRCon", "<rcon>false</rcon><rconport>22000</rconport><httpport>22000</httpport>",
     [](CGTAServer& s) { return Text(s.GetSettings().m_RConPort); }, "22000", ""},
    {"ScriptTimeoutDefault", "", [](CGTAServer& s) { return Text(s.GetScripting().GetBudget().GetTimeout()); }, "5000",
     ""},
    {"ScriptTimeoutOff", "<scripttimeout>0</scripttimeout>",
     [](CGTAServer& s) { return Text(s.GetScripting().GetBudget().GetTimeout()); }, "0", ""},
    {"ScriptTimeoutSet", "<scripttimeout>250</scripttimeout>",
     [](CGTAServer& s) { return Text(s.GetScripting().GetBudget().GetTimeout()); }, "250", ""},
    {"ScriptTimeoutNegative", "<scripttimeout>-5</scripttimeout>",
     [](CGTAServer& s) { return Text(s.GetScripting().GetBudget().GetTimeout()); }, "5000",
     "scripttimeout must be 0 (no limit) or a number of milliseconds; using 5000"},
    {"ScriptMemoryDefault", "",
     [](CGTAServer& s) { return Text(s.GetScripting().GetMemoryBudget().GetLimitMegabytes()); }, "128", ""},
    {"ScriptMemorySet", "<scriptmemory>16</scriptmemory>",
     [](CGTAServer& s) { return Text(s.GetScripting().GetMemoryBudget().GetLimitMegabytes()); }, "16", ""},
    {"ScriptMemoryNegative", "<scriptmemory>-1</scriptmemory>",
     [](CGTAServer& s) { return Text(s.GetScripting().GetMemoryBudget().GetLimitMegabytes()); }, "128",
     "scriptmemory must be 0 (no limit) or a number of megabytes; using 128"},
    {"SyncMethodIgnoresCase", "<syncmethod>Replay</syncmethod>",
     [](CGTAServer& s) { return Text(int64_t(s.GetSettings().m_SyncMethod)); }, "2", ""},
    {"SyncMethodUnknown", "<syncmethod>fast</syncmethod>",
     [](CGTAServer& s) { return Text(int64_t(s.GetSettings().m_SyncMethod)); }, "1",
     "Invalid syncmethod specified, using interval!"},
    {"SyncPriorityHigh", "<syncpacketpriority>HIGH</syncpacketpriority>",
     [](CGTAServer& s) { return Text(int64_t(s.GetSettings().m_SyncPriority)); }, "1", ""},
    {"SyncPriorityUnknown", "<syncpacketpriority>urgent</syncpacketpriority>",
     [](CGTAServer& s) { return Text(int64_t(s.GetSettings().m_SyncPriority)); }, "3",
     "Invalid syncpriority specified, using low!"},
    {"SyncFlags", "<syncpacketreliable>1</syncpacketreliable><syncpacketunsequenced>true</syncpacketunsequenced>",
     [](CGTAServer& s) { return Text(int64_t(s.GetSettings().m_SyncFlags)); }, "3", ""},
    {"SyncIntervalZero", "<syncinterval>0</syncinterval>",
     [](CGTAServer& s) { return Text(s.GetSettings().m_SyncInterval); }, "0", ""},
    {"ServerBrowserYesKeepsDefault", "<serverbrowser>yes</serverbrowser>",
     [](CGTAServer& s) { return Text(int64_t(s.GetSettings().m_bServerBrowser)); }, "0", ""},
    {"ServerBrowserOne", "<serverbrowser>1</serverbrowser>",
     [](CGTAServer& s) { return Text(int64_t(s.GetSettings().m_bServerBrowser)); }, "1", ""},
    {"EmptyListingUrlGivesDefault", "<serverlistingurl></serverlistingurl>",
     [](CGTAServer& s) { return std::to_string(!s.GetSettings().m_ServerListingURL.empty()); }, "1", ""},
    {"StreamIntervalLowerBound", "<streaminterval>500</streaminterval>",
     [](CGTAServer& s) { return Text(s.GetSettings().m_StreamInterval); }, "500", ""},
    {"StreamIntervalUpperBound", "<streaminterval>5000</streaminterval>",
     [](CGTAServer& s) { return Text(s.GetSettings().m_StreamInterval); }, "5000", ""},
    {"StreamIntervalDefault", "", [](CGTAServer& s) { return Text(s.GetSettings().m_StreamInterval); }, "1000", ""},
    {"StreamDistances", "<streamindistance>50.5</streamindistance>",
     [](CGTAServer& s)
     { return Text(s.GetSettings().m_StreamInDistance) + "," + Text(s.GetSettings().m_StreamOutDistance); },
     "50.5,200", ""},
    {"MinClientVersionPartial", "<minclientversion>1.5</minclientversion>", Version, "1.5.0.0", ""},
    {"MinClientVersionDefault", "", Version, "1.0.0.0", ""},
    {"GameIgnoresCase", "<game>GTA:VC</game>", [](CGTAServer& s) { return Text(s.GetSettings().m_GameId); }, "2", ""},
    {"GameDefault", "",
     [](CGTAServer& s) { return s.GetSettings().m_GameName + "," + Text(s.GetSettings().m_AllowedGames.at(0)); },
     "gta:iii,1", ""},
    {"IVMinuteDuration", "<game>gta:iv</game>", [](CGTAServer& s) { return Text(s.GetSettings().m_MinuteDuration); },
     "2", ""},
    {"IVMinuteDurationGiven", "<game>gta:iv</game><minuteduration>3</minuteduration>",
     [](CGTAServer& s) { return Text(s.GetSettings().m_MinuteDuration); }, "3", ""},
    {"OtherGameMinuteDuration", "<game>gta:sa</game>",
     [](CGTAServer& s) { return Text(s.GetSettings().m_MinuteDuration); }, "1", ""},
    {"IVNativeMultiplayerOnlyForIV", "<iv_nativemultiplayer>true</iv_nativemultiplayer>",
     [](CGTAServer& s) { return Text(int64_t(s.GetSettings().m_bIVNativeMultiplayer)); }, "0", ""},
    {"IVNativeMultiplayerDefaultForIV", "<game>gta:iv</game>",
     [](CGTAServer& s) { return Text(int64_t(s.GetSettings().m_bIVNativeMultiplayer)); }, "1", ""},
    {"CVarNamesIgnoreCase", "<cvar name=\"Foo\" value=\"1\"/><cvar name=\"foo\" value=\"2\"/>",
     [](CGTAServer& s) { return Text(int64_t(s.GetCVars().GetCount())) + "," + s.GetCVars().Get("FOO"); }, "1,2", ""},
    {"CVarWithoutName", "<cvar value=\"1\"/>", [](CGTAServer& s) { return Text(int64_t(s.GetCVars().GetCount())); },
     "0", "CVar in config without name attribute!"},
    {"CVarWithoutValue", "<cvar name=\"x\"/>", [](CGTAServer& s) { return Text(int64_t(s.GetCVars().GetCount())); },
     "0", "CVar x in config without value attribute!"},
    {"RuleNamesAreExact", "<rule name=\"Foo\" value=\"1\"/><rule name=\"foo\" value=\"2\"/>", Rules,
     "Version=1.6.1;Foo=1;foo=2;", ""},
    {"RuleReplacesValue", "<rule name=\"Version\" value=\"x\"/>", Rules, "Version=x;", ""},
    {"RuleWithoutName", "<rule value=\"1\"/>", Rules, "Version=1.6.1;", "Rule in config without name attribute!"},
    {"RuleWithoutValue", "<rule name=\"r\"/>", Rules, "Version=1.6.1;", "Rule r in config without value attribute!"},
    {"ResourcesOfAnyElementName", "<resources><resource src=\"a\"/><other src=\"b\"/><resource/></resources>",
     Resources, "a;b;", ""},
    {"ResourcesStartAtTheFirstResourceElement", "<resources><other src=\"x\"/><resource src=\"a\"/></resources>",
     Resources, "a;", ""},
    {"AnticheatWithoutPath", "<anticheat><file src=\"x\"/></anticheat>",
     [](CGTAServer& s) { return Text(int64_t(s.GetAnticheatFiles().size())); }, "0",
     "Anticheat file in config without path attribute!"},
    {"AnticheatWithoutSource", "<anticheat><file path=\"p\"/></anticheat>",
     [](CGTAServer& s) { return Text(int64_t(s.GetAnticheatFiles().size())); }, "0",
     "Anticheat file p in config without src attribute!"},
    {"PasswordSet", "<password>secret</password>",
     [](CGTAServer& s) { return Text(int64_t(s.GetPassword().Verify("secret"))); }, "1", ""},
    {"PasswordEmpty", "<password></password>",
     [](CGTAServer& s) { return Text(int64_t(s.GetPassword().HasPassword())); }, "0", ""},
    {"RConPasswordReadWithRCon", "<rcon>true</rcon><rconport>23001</rconport><rconpassword>pw</rconpassword>",
     [](CGTAServer& s) { return Text(int64_t(s.GetSettings().m_RConPassword.Verify("pw"))); }, "1", ""},
    {"ModulesSummary", "<modules><module/><module src=\"/nonexistent/mod\"/></modules>",
     [](CGTAServer&) { return std::string(); }, "", "0/2 Modules loaded, 2 failed"},
    // The test program itself is a file, so no folder of that name can be made.
    {"LogFolderThatCannotBeMade", "<logpath>ServerTests</logpath>", [](CGTAServer&) { return std::string(); }, "",
     "Unable to open or create the log file \"ServerTests/ServerLog.log\", logging to the console only!"},
};

class AcceptedSettingTest : public testing::TestWithParam<AcceptedCase>
{
};

TEST_P(AcceptedSettingTest, IsReadAndStartUpGoesOn)
{
    const AcceptedCase& Case = GetParam();
    CServerFixture Fixture;
    // Every case here must parse, even one that logs a warning and falls back to a default.
    ASSERT_TRUE(Fixture.Parse(Case.m_Body)) << Fixture.Console();
    EXPECT_EQ(Case.m_Get(Fixture.Server()), Case.m_Expected);
    // Only cases with a message check the console, so a case without one does not prove that
    // nothing was logged.
    if (!Case.m_Message.empty())
    {
        EXPECT_NE(Fixture.Console().find(Case.m_Message), std::string::npos) << Fixture.Console();
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, AcceptedSettingTest, testing::ValuesIn(kAcceptedCases),
                         [](const testing::TestParamInfo<AcceptedCase>& Info)
                         { return std::string(Info.param.m_Name); });

// Settings that stop start-up, with the exact message.
struct RefusedCase
{
    const char* m_Name;
    std::string m_Body;
    // Text the console must contain after Parse fails.
    std::string m_Message;
};

void PrintTo(const RefusedCase& c, std::ostream* os)
{
    *os << c.m_Name;
}

// Given for 128, for -1 and for 4294967297, which is 2^32 + 1 and would become 1 if cut to 32
// bits.
const char* const kTooMany = "The max players should not be set to anything more than 127!";
// Given for 0 and for text that is not a number, not kTooMany.
const char* const kTooFew = "The max players should at least be 1!";
// The range is inclusive: 500 and 5000 are accepted, 499 and 5001 are refused.
const char* const kStreamInterval =
    "The streaminterval must be greater than or equal to 500 and less than or equal to 5000!";

// Values are refused as written, not after narrowing: in 16 bits 66036 would become 500, 87536 the
// default 22000 and 65566 would become 30. Port messages quote the raw text, so trailing text such
// as 22000x is refused too. rconport may not equal httpport while rcon is on. A game with no
// colour table, known or not, fails when loading vehicle colours.
const RefusedCase kRefusedCases[] = {
    {"MaxPlayers128", "<maxplayers>128</maxplayers>", kTooMany},
    {"MaxPlayersNegative", "<maxplayers>-1</maxplayers>", kTooMany},
    {"MaxPlayersBeyond32Bits", "<maxplayers>4294967297</maxplayers>", kTooMany},
    {"MaxPlayersZero", "<maxplayers>0</maxplayers>", kTooFew},
    {"MaxPlayersNoNumber", "<maxplayers>abc</maxplayers>", kTooFew},
    {"RConPortMatchesHttpPort", "<rcon>true</rcon><rconport>22000</rconport><httpport>22000</httpport>",
     "The rconport and httpport cannot match!"},
    {"StreamInterval499", "<streaminterval>499</streaminterval>", kStreamInterval},
    {"StreamInterval5001", "<streaminterval>5001</streaminterval>", kStreamInterval},
    {"StreamIntervalWrappingTo500", "<streaminterval>66036</streaminterval>", kStreamInterval},
    {"PortAbove16Bits", "<port>65536</port>", "The port must be a number from 0 to 65535, not \"65536\"!"},
    {"PortWrappingToDefault", "<port>87536</port>", "The port must be a number from 0 to 65535, not \"87536\"!"},
    {"PortNegative", "<port>-1</port>", "The port must be a number from 0 to 65535, not \"-1\"!"},
    {"PortNoNumber", "<port>abc</port>", "The port must be a number from 0 to 65535, not \"abc\"!"},
    {"PortTrailingText", "<port>22000x</port>", "The port must be a number from 0 to 65535, not \"22000x\"!"},
    {"HttpPortAbove16Bits", "<httpport>70000</httpport>",
     "The httpport must be a number from 0 to 65535, not \"70000\"!"},
    {"RConPortAbove16Bits", "<rconport>100000</rconport>",
     "The rconport must be a number from 0 to 65535, not \"100000\"!"},
    {"SyncIntervalAbove16Bits", "<syncinterval>65566</syncinterval>",
     "The syncinterval must be a number from 0 to 65535, not \"65566\"!"},
    {"GameWithoutColourTable", "<game>bully</game>", "Failed to load vehicle colours!"},
    {"UnknownGame", "<game>pong</game>", "Failed to load vehicle colours!"},
};

class RefusedSettingTest : public testing::TestWithParam<RefusedCase>
{
};

TEST_P(RefusedSettingTest, StopsStartUpWithTheMessage)
{
    const RefusedCase& Case = GetParam();
    CServerFixture Fixture;
    // Parse must return false, and the console must hold the message.
    EXPECT_FALSE(Fixture.Parse(Case.m_Body));
    EXPECT_NE(Fixture.Console().find(Case.m_Message), std::string::npos) << Fixture.Console();
}

INSTANTIATE_TEST_SUITE_P(Keys, RefusedSettingTest, testing::ValuesIn(kRefusedCases),
                         [](const testing::TestParamInfo<RefusedCase>& Info)
                         { return std::string(Info.param.m_Name); });

TEST(ServerConfiguration, GameConstantsAndHeaderAreDefined)
{
    CServerFixture Fixture;
    ASSERT_TRUE(Fixture.Parse("<game>gta:sa</game>"));
    const Tarnwell3D::CDefineHandlers& Defines = Fixture.Server().GetDefines();
    ASSERT_NE(Defines.Find("GAME_GTA_IV"), nullptr);
    // The constant for another game is present even though the configured game is San Andreas.
    EXPECT_EQ(Defines.Find("GAME_GTA_IV")->m_Value, 5);
    EXPECT_EQ(Defines.Find("SERVER_VERSION_MINOR")->m_Value, 6);
    // The San Andreas header adds the game's own constants after the server's.
    EXPECT_GT(Defines.GetDefines().size(), 13u);
}

TEST(ServerConfiguration, LogPathIsKeptWhole)
{
    CServerFixture Fixture;
    // Log folders resolve in the program's folder; this one is far longer than 63 characters.
    const std::string Top = "brindle-log-" + std::to_string(getpid());
    // The folder name alone is 80 characters, so a cut to 63 would leave the file missing at this
    // path.
    const std::string LogFolder = Top + "/" + std::string(80, 'x');
    ASSERT_TRUE(Fixture.Parse("<logpath>" + LogFolder + "</logpath>"));
    // A line written after start-up that must end up in the file.
    Tarnwell3D::Context::Log("after start");
    // Logging is stopped before the file is opened for reading.
    Tarnwell3D::Context::Get()->GetFileLog().StopLogging();

    const std::string Folder = Tarnwell3D::OS::GetExecutableFolder();
    // Folder is joined directly to LogFolder, as the log path resolves inside the program's
    // folder.
    FILE* pFile = fopen((Folder + LogFolder + "/ServerLog.log").c_str(), "rb");
    ASSERT_NE(pFile, nullptr) << Folder + LogFolder;
    char szBuffer[4096] = {};
    // At least one byte must be read; holding one byte back keeps the buffer zero-terminated.
    EXPECT_GT(fread(szBuffer, 1, sizeof(szBuffer) - 1, pFile), 0u);
    fclose(pFile);
    // Removes the whole pid-named tree before the checks below run.
    std::system(("rm -rf '" + Folder + Top + "'").c_str());
    EXPECT_NE(std::string(szBuffer).find("after start"), std::string::npos) << szBuffer;
    // The long path must not have caused the fallback to console-only logging.
    EXPECT_EQ(Fixture.Console().find("Unable to open"), std::string::npos);
}

TEST(ServerConfiguration, LoadConfigNamesServerXmlForAMissingFile)
{
    CServerFixture Fixture;
    // The message names server.xml whatever path was given.
    EXPECT_FALSE(Fixture.Server().LoadConfig("/nonexistent/other.xml"));
    EXPECT_NE(Fixture.Console().find("I can't start because server.xml doesn't exist..."), std::string::npos);
}

TEST(ServerConfiguration, LoadConfigRefusesAFileWithoutADocument)
{
    CServerFixture Fixture;
    // mkstemp replaces the six X's with a unique suffix and creates the file.
    char szPath[] = "/tmp/brindle-configXXXXXX";
    const int File = mkstemp(szPath);
    ASSERT_GE(File, 0);
    // 11 bytes of plain text with no XML element, so no document can be parsed from it.
    ASSERT_EQ(write(File, "no xml here", 11), 11);
    close(File);
    EXPECT_FALSE(Fixture.Server().LoadConfig(szPath));
    unlink(szPath);
    EXPECT_NE(Fixture.Console().find("I can't start because server.xml failed to parse..."), std::string::npos);
}
} // namespace

namespace
{
TEST(ServerConfiguration, SampleConfigurationIsAcceptedWithoutErrors)
{
    CServerFixture Fixture;
    ASSERT_TRUE(Fixture.Server().LoadConfig(BRINDLE_SOURCE_DIR "/sample/server.xml")) << Fixture.Console();
    Tarnwell3D::Context::Get()->GetFileLog().StopLogging();
    // Removes a logs folder under the program's folder once logging has stopped.
    std::system(("rm -rf '" + Tarnwell3D::OS::GetExecutableFolder() + "logs'").c_str());
    // No console line may start with the bold red error escape.
    EXPECT_EQ(Fixture.Console().find("\033[31;1m"), std::string::npos) << Fixture.Console(); // no error line
    EXPECT_EQ(Fixture.Server().GetSettings().m_Port, 22000);
    EXPECT_EQ(Fixture.Server().GetSettings().m_GameId, 1);
    EXPECT_EQ(Fixture.Server().GetSettings().m_StreamInterval, 1000);
}
} // namespace

namespace
{
struct OverrideCase
{
    const char* m_Name;
    std::string m_Body;
    // Options placed after the program name; they are applied once the body has been parsed.
    std::vector<const char*> m_Arguments;
    Getter m_Get;
    std::string m_Expected;
};

void PrintTo(const OverrideCase& c, std::ostream* os)
{
    *os << c.m_Name;
}

// A value given on the command line replaces the configured one. -port with nothing after it
// changes nothing. rconport may equal httpport while rcon is off, and -disablemultithreaded clears
// the configured multithreaded flag.
const OverrideCase kOverrideCases[] = {
    {"MaxPlayersWithinTheLimit",
     "<maxplayers>10</maxplayers>",
     {"-maxplayers", "127"},
     [](CGTAServer& s) { return Text(s.GetSettings().m_MaxPlayers); },
     "127"},
    {"RConPortMayMatchHttpPortWithoutRCon",
     "<httpport>8080</httpport>",
     {"-rconport", "8080"},
     [](CGTAServer& s) { return Text(s.GetSettings().m_RConPort); },
     "8080"},
    {"PortGivenLastLeavesTheConfiguredPort",
     "<port>22001</port>",
     {"-port"},
     [](CGTAServer& s) { return Text(s.GetSettings().m_Port); },
     "22001"},
    {"PortsOverride",
     "<port>22001</port>",
     {"-port", "1", "-httpport", "2", "-rconport", "3"},
     [](CGTAServer& s)
     {
         return Text(s.GetSettings().m_Port) + "," + Text(s.GetSettings().m_HttpPort) + "," +
                Text(s.GetSettings().m_RConPort);
     },
     "1,2,3"},
    {"BindIPAndThreading",
     "<bindip>10.0.0.1</bindip><multithreaded>true</multithreaded>",
     {"-bindip", "127.0.0.1", "-disablemultithreaded"},
     [](CGTAServer& s) { return s.GetSettings().m_BindIP + "," + Text(int(s.GetSettings().m_bMultithreaded)); },
     "127.0.0.1,0"},
};

class CommandLineOverrideTest : public testing::TestWithParam<OverrideCase>
{
};

TEST_P(CommandLineOverrideTest, AppliesAfterTheConfiguration)
{
    CServerFixture Fixture;
    ASSERT_TRUE(Fixture.Parse(GetParam().m_Body));
    // argv[0] is the program name, so the case's options are appended after it.
    std::vector<const char*> Arguments = {"./brindle-server"};
    Arguments.insert(Arguments.end(), GetParam().m_Arguments.begin(), GetParam().m_Arguments.end());
    CCommandLineOptions Options;
    // Parse only reads the options; ApplyCommandLine checks and applies them, returning false when
    // a value is refused.
    Options.Parse(int(Arguments.size()), Arguments.data());
    ASSERT_TRUE(Fixture.Server().ApplyCommandLine(Options)) << Fixture.Console();
    EXPECT_EQ(GetParam().m_Get(Fixture.Server()), GetParam().m_Expected);
}

INSTANTIATE_TEST_SUITE_P(Options, CommandLineOverrideTest, testing::ValuesIn(kOverrideCases),
                         [](const testing::TestParamInfo<OverrideCase>& Info)
                         { return std::string(Info.param.m_Name); });

struct RefusedOverrideCase
{
    const char* m_Name;
    std::string m_Body;
    std::vector<const char*> m_Arguments;
    const char* m_Message; // the same as for the server.xml key
};

void PrintTo(const RefusedOverrideCase& c, std::ostream* os)
{
    *os << c.m_Name;
}

// Option names match in any case. 1e3 is not read as 1000. 70000 and 2^32 + 1 are refused for
// maxplayers instead of being cut. The two ports may not match while rcon is on, whichever of them
// the option sets.
const RefusedOverrideCase kRefusedOverrideCases[] = {
    {"MaxPlayersAbove127", "", {"-maxplayers", "128"}, "The max players should not be set to anything more than 127!"},
    {"MaxPlayersAbove16Bits",
     "",
     {"-maxplayers", "70000"},
     "The max players should not be set to anything more than 127!"},
    {"MaxPlayersBeyond32Bits",
     "",
     {"-maxplayers", "4294967297"},
     "The max players should not be set to anything more than 127!"},
    {"MaxPlayersNegative", "", {"-maxplayers", "-1"}, "The max players should not be set to anything more than 127!"},
    {"MaxPlayersZero", "", {"-maxplayers", "0"}, "The max players should at least be 1!"},
    {"MaxPlayersNoNumber", "", {"-maxplayers", "many"}, "The max players should at least be 1!"},
    {"PortAbove16Bits", "", {"-port", "65536"}, "The port must be a number from 0 to 65535, not \"65536\"!"},
    {"PortNegative", "", {"-port", "-5"}, "The port must be a number from 0 to 65535, not \"-5\"!"},
    {"PortNoNumber", "", {"-port", "abc"}, "The port must be a number from 0 to 65535, not \"abc\"!"},
    {"HttpPort", "", {"-httpport", "99999"}, "The httpport must be a number from 0 to 65535, not \"99999\"!"},
    {"RConPortInAnyCase", "", {"-RConPort", "1e3"}, "The rconport must be a number from 0 to 65535, not \"1e3\"!"},
    {"RConPortMatchesHttpPort",
     "<rcon>true</rcon><httpport>8080</httpport>",
     {"-rconport", "8080"},
     "The rconport and httpport cannot match!"},
    {"HttpPortMatchesRConPort",
     "<rcon>true</rcon><rconport>8080</rconport>",
     {"-httpport", "8080"},
     "The rconport and httpport cannot match!"},
};

class CommandLineRefusedOverrideTest : public testing::TestWithParam<RefusedOverrideCase>
{
};

TEST_P(CommandLineRefusedOverrideTest, FailsWithTheMessageOfTheConfiguration)
{
    const RefusedOverrideCase& Case = GetParam();
    CServerFixture Fixture;
    // The body must be accepted, so the refusal comes from the option alone.
    ASSERT_TRUE(Fixture.Parse(Case.m_Body)) << Fixture.Console();
    std::vector<const char*> Arguments = {"./brindle-server"};
    Arguments.insert(Arguments.end(), Case.m_Arguments.begin(), Case.m_Arguments.end());
    CCommandLineOptions Options;
    Options.Parse(int(Arguments.size()), Arguments.data());
    EXPECT_FALSE(Fixture.Server().ApplyCommandLine(Options));
    // The message must directly follow the error escape, so it is logged as an error.
    EXPECT_NE(Fixture.Console().find(std::string("\033[31;1m") + Case.m_Message), std::string::npos)
        << Fixture.Console();
    EXPECT_EQ(Fixture.Server().GetSettings().m_MaxPlayers, 32); // nothing out of range was taken
}

INSTANTIATE_TEST_SUITE_P(Options, CommandLineRefusedOverrideTest, testing::ValuesIn(kRefusedOverrideCases),
                         [](const testing::TestParamInfo<RefusedOverrideCase>& Info)
                         { return std::string(Info.param.m_Name); });

TEST(ServerConfiguration, LogFileIsAppendedAcrossStarts)
{
    // The pid keeps this folder apart from those of other test runs.
    const std::string Folder = "brindle-append-" + std::to_string(getpid());
    // Each fixture opens the same log file in turn, and each start adds its own Logging Started
    // line.
    for (int Start = 0; Start < 2; ++Start)
    {
        CServerFixture Fixture;
        ASSERT_TRUE(Fixture.Parse("<logpath>" + Folder + "</logpath>"));
    } // the context closes the log
    // The log folder resolves inside the program's folder, as in LogPathIsKeptWhole.
    const std::string Path = Tarnwell3D::OS::GetExecutableFolder() + Folder;
    std::string Text;
    if (FILE* pFile = fopen((Path + "/ServerLog.log").c_str(), "rb"))
    {
        char szBuffer[8192];
        // At most 8192 bytes are read; assign takes only as many as fread returned.
        Text.assign(szBuffer, fread(szBuffer, 1, sizeof(szBuffer), pFile));
        fclose(pFile);
    }
    // The folder is removed before the checks below run.
    std::system(("rm -rf '" + Path + "'").c_str());
    size_t Starts = 0;
    // Counts every occurrence, resuming the search one byte after the last match.
    for (size_t At = Text.find("Logging Started"); At != std::string::npos; At = Text.find("Logging Started", At + 1))
        ++Starts;
    EXPECT_EQ(Starts, 2u) << Text;
    // EF BB BF is the UTF-8 byte order mark. It appears once, at the start of the new file, and
    // the second start appends without writing it again.
    EXPECT_EQ(Text.compare(0, 3, "\xEF\xBB\xBF"), 0); // one mark, at the start of the new file
    EXPECT_EQ(Text.find("\xEF\xBB\xBF", 3), std::string::npos);
}
} // namespace
