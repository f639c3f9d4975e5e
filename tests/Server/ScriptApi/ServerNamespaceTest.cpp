// The script namespace "server" from each language: the configuration it reports (game, port,
// maxClients as a 64-bit integer), the rules (exact names, null when absent, a second set replaces
// the value, wrong arguments refused), the class gta.World, and shutdown stopping the main loop.
#include <gtest/gtest.h>

#include <string>

#include "tests/Engine/LogCapture.h"
#include "tests/Server/ScriptedServer.h"

namespace
{
using Tarnwell3D::eResourceScriptKind;
using Tarnwell3D::RESOURCE_SCRIPT_JAVASCRIPT;
using Tarnwell3D::RESOURCE_SCRIPT_LUA;
using Tarnwell3D::RESOURCE_SCRIPT_SQUIRREL;

// One script case: its gtest name, the engine that runs it, and the source text.
// CScriptedServer::Run uses kind as an index into its table of script file names, so kind must be
// one of the three script kinds.
struct Case
{
    const char* name;
    eResourceScriptKind kind;
    const char* script;
};

// The server.xml body passed to Start. The cases assert port 22555 and maxClients 12 from it, and
// they expect the game entry to be reported as 3 in every language.
const char* const kConfig = "<port>22555</port><maxplayers>12</maxplayers><game>gta:sa</game>";

// Rule names are matched exactly. "Version" is present, "version" is nil, and "mode" and "Mode"
// hold separate values. setRule returns nothing, and setting "mode" a second time replaces "ctf"
// with "dm". Each engine has its own check helper because only Lua's assert is available in all of
// them.
const Case kCases[] = {
    {"LuaSettings", RESOURCE_SCRIPT_LUA, R"(
        assert(server.game == 3 and server.port == 22555)
        assert(server.maxClients == 12 and math.type(server.maxClients) == "integer")
        assert(gta.World ~= nil)
    )"},
    {"LuaRules", RESOURCE_SCRIPT_LUA, R"(
        assert(server.getRule("Version") == "1.6.1" and server.getRule("version") == nil)
        assert(server.getRule("mode") == nil)
        assert(server.setRule("mode", "ctf") == nil)
        server.setRule("Mode", "race")
        assert(server.getRule("mode") == "ctf" and server.getRule("Mode") == "race")
        server.setRule("mode", "dm")
        assert(server.getRule("mode") == "dm")
    )"},
    {"LuaRuleArgumentsRefused", RESOURCE_SCRIPT_LUA, R"(
        local ok, err = pcall(server.setRule, "mode")
        assert(not ok and string.find(err, "Expected string for argument 2", 1, true), err)
        ok, err = pcall(server.getRule, {})
        assert(not ok and string.find(err, "Expected string for argument 1", 1, true), err)
        assert(server.getRule("mode") == nil)
    )"},
    {"JavaScriptSettingsAndRules", RESOURCE_SCRIPT_JAVASCRIPT, R"(
        function check(ok, text) { if (!ok) throw new Error(text); }
        function errorOf(f) { try { f(); } catch (e) { return String(e); } return ""; }
        check(server.game === 3 && server.port === 22555 && server.maxClients == 12, "settings");
        check(gta.World !== undefined, "World");
        check(server.getRule("Version") === "1.6.1" && server.getRule("version") == null, "Version");
        server.setRule("mode", "ctf");
        check(server.getRule("mode") === "ctf" && server.getRule("MODE") == null, "rule");
        check(errorOf(() => server.setRule("mode")).indexOf("Expected string for argument 2") >= 0, "refused");
    )"},
    {"SquirrelSettingsAndRules", RESOURCE_SCRIPT_SQUIRREL, R"(
        function check(ok, text) { if (!ok) throw text; }
        function errorOf(f) { try { f(); } catch (e) { return e; } return ""; }
        check(server.game == 3 && server.port == 22555 && server.maxClients == 12, "settings");
        check(gta.World != null, "World");
        check(server.getRule("Version") == "1.6.1" && server.getRule("version") == null, "Version");
        server.setRule("mode", "ctf");
        check(server.getRule("mode") == "ctf" && server.getRule("MODE") == null, "rule");
        check(errorOf(function() { server.setRule("mode"); }).find("Expected string for argument 2") != null, "refused");
    )"},
};

// A started server on port 22555 for 12 players of gta:sa, with one resource scripts run in.
class ServerScriptFixture : public testing::Test
{
protected:
    // A fatal assertion in SetUp keeps the test body from running when the server fails to start,
    // and the log captured so far becomes the failure message.
    void SetUp() override { ASSERT_TRUE(m_Server.Start(kConfig)) << m_Capture.Text(); }

    // Declared before m_Server, so it is constructed before the server and destroyed after it, and
    // the server's whole lifetime falls within it.
    CLogCapture m_Capture;
    CScriptedServer m_Server;
};

class ServerNamespaceTest : public ServerScriptFixture, public testing::WithParamInterface<Case>
{
};

TEST_P(ServerNamespaceTest, ScriptRunsThrough)
{
    // Every case starts a new server in SetUp, so a rule set by one script is absent for the next.
    // For example, "mode" is nil in LuaRuleArgumentsRefused even though LuaRules set it.
    EXPECT_TRUE(m_Server.Run(GetParam().script, GetParam().kind)) << m_Capture.Text();
}

INSTANTIATE_TEST_SUITE_P(Languages, ServerNamespaceTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& Info) { return std::string(Info.param.name); });

// The shutdown script text is the same in all three languages, so a case needs only its name and
// its engine kind.
struct ShutdownCase
{
    const char* name;
    eResourceScriptKind kind;
};

const ShutdownCase kShutdownCases[] = {
    {"Lua", RESOURCE_SCRIPT_LUA},
    {"JavaScript", RESOURCE_SCRIPT_JAVASCRIPT},
    {"Squirrel", RESOURCE_SCRIPT_SQUIRREL},
};

class ServerShutdownTest : public ServerScriptFixture, public testing::WithParamInterface<ShutdownCase>
{
};

// The request is only honoured by the main loop: the pass after it ends the loop.
TEST_P(ServerShutdownTest, LogsAndEndsTheMainLoop)
{
    // A frame that returns true before the request shows the loop runs on its own. The false
    // result at the end can then be traced to the script's call.
    ASSERT_TRUE(m_Server.Server().OnFrame());
    ASSERT_TRUE(m_Server.Run("server.shutdown()", GetParam().kind)) << m_Capture.Text();
    // The message must already be in the log when Run returns, before any further frame has run.
    EXPECT_NE(m_Capture.Text().find("Script requested server shutdown!"), std::string::npos) << m_Capture.Text();
    EXPECT_FALSE(m_Server.Server().OnFrame());
}

INSTANTIATE_TEST_SUITE_P(Languages, ServerShutdownTest, testing::ValuesIn(kShutdownCases),
                         [](const testing::TestParamInfo<ShutdownCase>& Info) { return std::string(Info.param.name); });
} // namespace
