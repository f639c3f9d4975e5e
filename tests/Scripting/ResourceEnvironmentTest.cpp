// Resources and the script engines: environments per engine, scripts routed by language, and a
// resource stopped by its own running script.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Scripting/ResourceCommands.h"
#include "Scripting/ResourceMgr.h"
#include "tests/Scripting/FakeScriptEngine.h"
#include "tests/Scripting/ResourceTree.h"

using namespace Tarnwell3D;

namespace
{
// Fake engines write their creates, runs, destroys and collects into m_Log, and the manager's own
// log lines go to m_Tree's log.
class ResourceEnvironmentTest : public testing::Test
{
protected:
    // Installs fake engines under the given names.
    void Install(std::initializer_list<const char*> Engines)
    {
        // Each engine is stored under the VM id that GetVMId gives for its name, and it logs under
        // that same name.
        for (const char* pszEngine : Engines)
            m_Scripting.AddVM(CScripting::GetVMId(pszEngine), new CFakeVM(&m_Scripting, pszEngine, m_Log));
    }
    // A resource "game" whose meta.xml lists the scripts (language, file, content).
    CResource* Load(const std::vector<std::vector<std::string>>& Scripts)
    {
        // Each entry is {language, file, content}; the content is the fake engine's list of words.
        std::string Meta = "<meta>";
        for (const auto& Script : Scripts)
        {
            Meta += "<script type=\"server\" language=\"" + Script[0] + "\" src=\"" + Script[1] + "\"/>";
            m_Tree.Write("resources/game/" + Script[1], Script[2]);
        }
        m_Tree.Write("resources/game/meta.xml", Meta + "</meta>");
        // The refresh loads "game" and any other resource already written into the tree.
        m_Mgr.RefreshResources(false);
        // Clearing the log leaves tests to compare only the entries made after loading.
        m_Log.clear();
        return m_Mgr.FindResourceByName("game");
    }

    CResourceTree m_Tree;
    // Declared before m_Scripting, so it outlives the engines that keep a reference to it and can
    // still take entries while they are torn down.
    std::vector<std::string> m_Log;
    CScripting m_Scripting{nullptr};
    // Declared after the tree and the scripting, because it takes both of their addresses.
    CResourceMgr m_Mgr{&m_Tree.GetFileSystem(), &m_Scripting};
};

TEST_F(ResourceEnvironmentTest, EachInstalledEngineGetsAnEnvironmentAndRunsItsLanguage)
{
    Install({"Squirrel", "Lua", "SpiderMonkey"});
    CResource* pGame = Load({{"lua", "a.lua", "one"}, {"squirrel", "b.nut", "two"}, {"javascript", "c.js", "three"}});
    ASSERT_NE(pGame, nullptr);
    ASSERT_TRUE(pGame->Start());
    ASSERT_TRUE(pGame->Stop(false));
    // Creation and destruction follow one engine order that differs from the install order, while
    // scripts run in meta.xml order on their language's engine (lua to Lua, squirrel to Squirrel,
    // javascript to SpiderMonkey).
    const std::vector<std::string> Expected = {
        "Lua create game",   "SpiderMonkey create game",  "Squirrel create game",
        "Lua run a.lua one", "Squirrel run b.nut two",    "SpiderMonkey run c.js three",
        "Lua destroy game",  "SpiderMonkey destroy game", "Squirrel destroy game",
    };
    EXPECT_EQ(m_Log, Expected);
}

TEST_F(ResourceEnvironmentTest, RunsWithOnlyTheEnginesItNeeds)
{
    Install({"Lua"}); // running does not hinge on the JavaScript engine being there
    CResource* pGame = Load({{"lua", "a.lua", "one"}});
    ASSERT_TRUE(pGame->Start());
    EXPECT_TRUE(pGame->IsRunning());
}

TEST_F(ResourceEnvironmentTest, ScriptOfAMissingEngineFailsTheStart)
{
    Install({"Lua"});
    CResource* pGame = Load({{"javascript", "c.js", "three"}});
    EXPECT_FALSE(pGame->Start());
    EXPECT_FALSE(pGame->IsRunning());
    // Environments are made for the installed engines before the missing engine is found, and the
    // failed start destroys them again.
    EXPECT_EQ(m_Log, (std::vector<std::string>{"Lua create game", "Lua destroy game"}));
    EXPECT_NE(m_Tree.LogText().find("No script engine runs c.js in resource game"), std::string::npos);
}

TEST_F(ResourceEnvironmentTest, FailingScriptStopsTheRestAndTearsDown)
{
    Install({"Lua"});
    // "fail" stops a.lua after "one", and b.lua is never run.
    CResource* pGame = Load({{"lua", "a.lua", "one fail"}, {"lua", "b.lua", "never"}});
    EXPECT_FALSE(pGame->Start());
    EXPECT_EQ(m_Log, (std::vector<std::string>{"Lua create game", "Lua run a.lua one", "Lua destroy game"}));
    EXPECT_NE(m_Tree.LogText().find("START: Resource game failed to load!"), std::string::npos);
}

TEST_F(ResourceEnvironmentTest, ScriptStoppingItsOwnResourceKeepsItsEnvironmentUntilItReturns)
{
    Install({"Lua"});
    // "stop" stops the resource in the middle of its own start, so Start reports failure. The fake
    // environment puts off its deletion until DoFile returns, which lets "after" still run.
    CResource* pGame = Load({{"lua", "a.lua", "before stop after"}});
    EXPECT_FALSE(pGame->Start());
    EXPECT_FALSE(pGame->IsRunning());
    const std::vector<std::string> Expected = {
        "Lua create game",
        "Lua run a.lua before",
        "Lua destroy game",
        "Lua run a.lua after",
        "Lua freed after its code returned",
    };
    EXPECT_EQ(m_Log, Expected);
}

TEST_F(ResourceEnvironmentTest, ResourceCommandsCollectGarbage)
{
    Install({"Lua"});
    AddResourceCommands(&m_Mgr);
    Load({{"lua", "a.lua", "one"}});
    // The trusted start command ends with a garbage collection on the engine.
    m_Mgr.GetCommandHandlers().ConsoleCommandOnly("start game", nullptr, true);
    EXPECT_EQ(m_Log.back(), "Lua collect");
}

TEST_F(ResourceEnvironmentTest, ResourceOverTheMemoryBudgetIsStoppedWithALogLine)
{
    Install({"Lua", "Squirrel"});
    // Only "game" runs "hog", so only its Squirrel environment reports being over the 16 MB
    // budget.
    m_Scripting.GetMemoryBudget().SetLimitMegabytes(16);
    m_Tree.Write("resources/calm/meta.xml", R"(<meta><script type="server" language="lua" src="a.lua"/></meta>)");
    m_Tree.Write("resources/calm/a.lua", "idle");
    CResource* pGame = Load({{"lua", "a.lua", "one"}, {"squirrel", "b.nut", "hog"}});
    CResource* pCalm = m_Mgr.FindResourceByName("calm");
    ASSERT_TRUE(pGame->Start());
    ASSERT_TRUE(pCalm->Start());
    m_Log.clear();

    // Checks every running resource and stops only those with an environment over the budget.
    m_Mgr.StopResourcesOverMemoryBudget();
    EXPECT_FALSE(pGame->IsRunning());
    EXPECT_TRUE(pCalm->IsRunning());
    EXPECT_NE(
        m_Tree.LogText().find("Resource game is stopped: its scripts need more than the script memory limit of 16 MB"),
        std::string::npos)
        << m_Tree.LogText();
    EXPECT_EQ(m_Log.back(), "Squirrel collect"); // what it held is collected at once
    m_Mgr.StopResourcesOverMemoryBudget();       // nothing more to stop
    EXPECT_TRUE(pCalm->IsRunning());
}
} // namespace
