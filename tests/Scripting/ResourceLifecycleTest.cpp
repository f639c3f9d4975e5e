/*
 * Drives resources through start, stop, restart and refresh, both directly and through the console
 * commands that AddResourceCommands installs, and checks dependency order, failure states and the
 * log lines each step writes. The fixture writes meta.xml files into a CResourceTree and refreshes
 * the manager to load them. Command replies go to a logger pushed onto the manager's command
 * handlers, so each reply can be compared as one "level:text" string. The manager has no scripting
 * here, so resources carry no runnable scripts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Scripting/ResourceCommands.h"
#include "Scripting/ResourceMgr.h"
#include "tests/Scripting/ResourceTree.h"

using namespace Tarnwell3D;

namespace
{
// Keeps command replies as "<level>:<text>".
class CReplyLogger : public Logger
{
public:
    void Log(eLogType Type, const char* pszText) override
    {
        // Every type except LOGTYPE_ERROR is recorded as info.
        m_Lines.push_back(std::string(Type == LOGTYPE_ERROR ? "error:" : "info:") + pszText);
    }
    std::vector<std::string> m_Lines;
};

class ResourceLifecycleTest : public testing::Test
{
protected:
    ResourceLifecycleTest()
    {
        AddResourceCommands(&m_Mgr);
        // The replies of every command after this go to m_Replies instead of the default logger.
        m_Mgr.GetCommandHandlers().PushLogger(&m_Replies);
    }

    void AddResource(const std::string& Name, const std::string& Body = "")
    {
        m_Tree.Write("resources/" + Name + "/meta.xml", "<meta>" + Body + "</meta>");
    }
    CResource* Find(const char* pszName) { return m_Mgr.FindResourceByName(pszName); }
    // The position of Text in the log, or npos.
    size_t LogAt(const std::string& Text) { return m_Tree.LogText().find(Text); }
    // Runs a line as a trusted console command and joins its replies with no separator; replies
    // from earlier commands are cleared first.
    std::string Command(const char* pszLine)
    {
        m_Replies.m_Lines.clear();
        m_Mgr.GetCommandHandlers().ConsoleCommandOnly(pszLine, nullptr, true);
        std::string Replies;
        for (const std::string& Line : m_Replies.m_Lines)
            Replies += Line;
        return Replies;
    }

    CResourceTree m_Tree;
    CResourceMgr m_Mgr{&m_Tree.GetFileSystem(), nullptr};
    CReplyLogger m_Replies;
};

TEST_F(ResourceLifecycleTest, DependenciesStartFirst)
{
    AddResource("lib");
    // game names lib as a dependency, so starting game must start lib first.
    AddResource("game", R"(<dependency src="lib"/>)");
    m_Mgr.RefreshResources(false);
    ASSERT_TRUE(Find("game")->Start());
    EXPECT_TRUE(Find("lib")->IsRunning());
    // Compares positions in the log: lib's start line must come before game's.
    EXPECT_LT(LogAt("START: Resource lib started."), LogAt("START: Resource game started."));
}

TEST_F(ResourceLifecycleTest, DependencyCycleStartsBoth)
{
    AddResource("a", R"(<dependency src="b"/>)");
    AddResource("b", R"(<dependency src="a"/>)");
    m_Mgr.RefreshResources(false);
    ASSERT_NE(Find("a"), nullptr);
    ASSERT_NE(Find("b"), nullptr);
    // Starting either resource in a cycle starts both, and none is left half-started.
    EXPECT_TRUE(Find("a")->Start());
    EXPECT_TRUE(Find("b")->IsRunning());
    EXPECT_FALSE(Find("a")->IsStarting());
}

TEST_F(ResourceLifecycleTest, ScriptNoEngineRunsFailsTheStartAndLeavesItStopped)
{
    // No engine runs Python, and the manager has no scripting at all.
    AddResource("odd", R"(<script src="x.py" type="server" language="python"/>)");
    m_Tree.Write("resources/odd/x.py", "pass");
    m_Mgr.RefreshResources(false);
    ASSERT_NE(Find("odd"), nullptr); // other languages load
    EXPECT_FALSE(Find("odd")->Start());
    EXPECT_FALSE(Find("odd")->IsRunning());
    EXPECT_FALSE(Find("odd")->IsStarting());
    EXPECT_NE(LogAt("START: Resource odd failed to load!"), std::string::npos);
}

TEST_F(ResourceLifecycleTest, DependencyDroppedByRefreshCannotStart)
{
    AddResource("lib");
    AddResource("game", R"(<dependency src="lib"/>)");
    m_Mgr.RefreshResources(false);
    // Invalid XML makes the next refresh drop lib.
    m_Tree.Write("resources/lib/meta.xml", "no longer xml");
    m_Mgr.RefreshResources(false);
    // Either game is dropped with its dependency or it fails to start; both outcomes are accepted.
    EXPECT_TRUE(Find("game") == nullptr || !Find("game")->Start());
    EXPECT_EQ(Find("lib"), nullptr);
}

TEST_F(ResourceLifecycleTest, StoppingAndRestartingAStoppedResourceFail)
{
    AddResource("race");
    m_Mgr.RefreshResources(false);
    EXPECT_FALSE(Find("race")->Stop(false));
    EXPECT_NE(LogAt("STOP: Resource race already stopped!"), std::string::npos);
    // Restart needs a running resource, so it fails on a stopped one.
    EXPECT_FALSE(Find("race")->Restart());
    ASSERT_TRUE(Find("race")->Start());
    EXPECT_FALSE(Find("race")->Start());
    EXPECT_NE(LogAt("START: Resource race already running!"), std::string::npos);
    // On a running resource, Restart stops it and starts it again, leaving it running.
    EXPECT_TRUE(Find("race")->Restart());
    EXPECT_TRUE(Find("race")->IsRunning());
}

struct CommandCase
{
    const char* name;
    std::vector<const char*> before; // command lines run first
    const char* line;
    const char* reply;
};

// "start Race" finds "race", so resource lookup ignores case, while the reply repeats the name as
// typed. "stopall" counts only resources that were running.
const CommandCase kCommandCases[] = {
    {"StartWithoutName", {}, "start", "error:No resource specified!"},
    {"StartUnknown", {}, "start ghost", "error:Unable to find the resource ghost!"},
    {"Start", {}, "start Race", "info:Started resource Race"},
    {"StartRunning", {"start race"}, "start race", "error:Failed to start resource race"},
    {"Stop", {"start race"}, "stop race", "info:Stopped resource race"},
    {"StopStopped", {}, "stop race", "error:Failed to stop resource race"},
    {"StopUnknown", {}, "stop ghost", "error:Unable to find the resource ghost!"},
    {"Restart", {"start race"}, "restart race", "info:Restarted resource race"},
    {"RestartStopped", {}, "restart race", "error:Failed to restart resource race"},
    {"StopAll", {"start race", "start derby"}, "stopall", "info:Stopped 2 resources"},
    {"StopAllNone", {}, "stopall", "info:Stopped 0 resources"},
};

class ResourceCommandTest : public ResourceLifecycleTest, public testing::WithParamInterface<CommandCase>
{
};

TEST_P(ResourceCommandTest, RepliesThroughTheCommandLogger)
{
    const CommandCase& c = GetParam();
    AddResource("race");
    AddResource("derby");
    m_Mgr.RefreshResources(false);
    for (const char* pszLine : c.before)
        Command(pszLine);
    EXPECT_EQ(Command(c.line), c.reply);
}

INSTANTIATE_TEST_SUITE_P(Commands, ResourceCommandTest, testing::ValuesIn(kCommandCases),
                         [](const testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

TEST_F(ResourceLifecycleTest, RefreshCommandFindsNewResources)
{
    m_Mgr.RefreshResources(false);
    AddResource("late");
    // Picks up a resource that was written after the first refresh and logs it as new.
    Command("refresh");
    EXPECT_NE(Find("late"), nullptr);
    EXPECT_NE(LogAt("Found new resource late"), std::string::npos);
}

TEST_F(ResourceLifecycleTest, UntrustedCallersCannotDriveResources)
{
    AddResource("race");
    m_Mgr.RefreshResources(false);
    // With the trusted flag false, the command is refused, returns false and leaves race stopped.
    EXPECT_FALSE(m_Mgr.GetCommandHandlers().ConsoleCommandOnly("start race", nullptr, false));
    EXPECT_FALSE(Find("race")->IsRunning());
}
} // namespace
