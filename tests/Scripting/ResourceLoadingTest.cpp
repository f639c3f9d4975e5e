/*
 * Tests the resource manager's scan of a server folder. Each test lays out folders, meta.xml files
 * and TAR archives in a CResourceTree, calls RefreshResources, and then checks three things: which
 * resources exist, what they read, and what the captured log says. The fixture builds the manager
 * on the tree's file system and passes null as its second argument, so these tests run without
 * scripting. The failure cases come from a table. Each BadCase writes its meta.xml beside a good
 * resource, and the test requires that only the bad resource is dropped and that the reason is
 * logged.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Scripting/ResourceMgr.h"
#include "tests/Scripting/ResourceTree.h"

using namespace Tarnwell3D;

namespace
{
// The smallest meta.xml that loads: a resource with no scripts, maps, files or dependencies.
const char* const kEmptyMeta = "<meta/>";

class ResourceLoadingTest : public testing::Test
{
protected:
    // Collects the names of every loaded resource and sorts them, so comparisons don't depend on
    // the order in which the manager keeps its resources.
    std::vector<std::string> Names()
    {
        std::vector<std::string> Names;
        for (CResource* pResource : m_Mgr.GetResources())
            Names.push_back(pResource->GetName());
        std::sort(Names.begin(), Names.end());
        return Names;
    }

    CResourceTree m_Tree;
    // Declared after m_Tree, so the tree and the file system it owns are built before this
    // manager, which holds a pointer to them, and are destroyed after it.
    CResourceMgr m_Mgr{&m_Tree.GetFileSystem(), nullptr};
};

// Folders in square brackets are groups that are searched for resources, even when nested, and are
// never resources themselves. The .git folder and the loose text file are ignored. A .TAR file
// becomes a resource named after its file without the extension, and the name keeps its case while
// lookups ignore case.
TEST_F(ResourceLoadingTest, FindsFoldersGroupsAndArchives)
{
    m_Tree.Write("resources/race/meta.xml", kEmptyMeta);
    m_Tree.Write("resources/[gamemodes]/deathmatch/meta.xml", kEmptyMeta);
    m_Tree.Write("resources/[gamemodes]/[nested]/tag/meta.xml", kEmptyMeta);
    m_Tree.Write("resources/.git/meta.xml", kEmptyMeta);
    m_Tree.Write("resources/notes.txt", "not a resource");
    m_Tree.WriteTar("resources/Derby.TAR", {{"meta.xml", kEmptyMeta}});
    m_Mgr.RefreshResources(true);

    // The sort is by byte order, so the capitalised Derby comes before the lower case names.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Derby", "deathmatch", "race", "tag"}));
    ASSERT_NE(m_Mgr.FindResourceByName("derby"), nullptr);
    EXPECT_EQ(m_Mgr.FindResourceByName("DERBY")->GetArchivePath(), "/resources/Derby.TAR");
    // The group folder is never registered under its bracketed name.
    EXPECT_EQ(m_Mgr.FindResourceByName("[gamemodes]"), nullptr);
    const std::string Log = m_Tree.LogText();
    EXPECT_NE(Log.find("Found new resource race"), std::string::npos);
    // The count is four: race, deathmatch, tag and Derby.
    EXPECT_NE(Log.find("4 resources in the resource cache"), std::string::npos);
}

// On the next refresh, a resource whose folder has vanished is both stopped and removed, as the
// two log lines show.
TEST_F(ResourceLoadingTest, RefreshDropsWhatDisappeared)
{
    m_Tree.Write("resources/race/meta.xml", kEmptyMeta);
    m_Mgr.RefreshResources(true);
    // Started first, so that removing it has to go through a stop.
    ASSERT_TRUE(m_Mgr.FindResourceByName("race")->Start());
    // Deletes the folder straight on disk rather than through the mounted file system.
    system(("rm -rf '" + m_Tree.GetFolder() + "/resources/race'").c_str());
    m_Mgr.RefreshResources(true);
    EXPECT_EQ(m_Mgr.FindResourceByName("race"), nullptr);
    const std::string Log = m_Tree.LogText();
    EXPECT_NE(Log.find("Removing resource race"), std::string::npos);
    EXPECT_NE(Log.find("STOP: Resource race stopped."), std::string::npos);
}

// Server scripts and maps share one list. The type attribute is matched without regard to case
// (SERVER, client), and so is the language name. An unknown language is kept as
// RESOURCE_SCRIPT_UNKNOWN instead of failing the resource, and the dependency name BASE finds the
// resource base.
TEST_F(ResourceLoadingTest, ReadsScriptsMapsAndDependenciesInOrder)
{
    m_Tree.Write("resources/base/meta.xml", kEmptyMeta);
    m_Tree.Write("resources/game/meta.xml", R"(<meta>
        <script src="server.lua" type="SERVER" language="Lua"/>
        <script src="ui.js" type="client" language="javascript"/>
        <script src="other.py" type="server" language="python"/>
        <map src="world.map" type="server"/>
        <dependency src="BASE"/>
    </meta>)");
    m_Tree.Write("resources/game/server.lua", "print('hi')");
    m_Tree.Write("resources/game/ui.js", "ui()");
    m_Tree.Write("resources/game/other.py", "pass");
    m_Tree.Write("resources/game/world.map", "<map/>");
    m_Mgr.RefreshResources(false);

    CResource* pGame = m_Mgr.FindResourceByName("game");
    ASSERT_NE(pGame, nullptr);
    const auto& Server = pGame->GetServerScripts();
    ASSERT_EQ(Server.size(), 3u); // maps are read before scripts
    EXPECT_EQ(Server[0].m_Kind, RESOURCE_SCRIPT_MAP);
    EXPECT_EQ(Server[1].m_Kind, RESOURCE_SCRIPT_LUA);
    EXPECT_EQ(Server[1].m_Content, "print('hi')");
    EXPECT_EQ(Server[2].m_Kind, RESOURCE_SCRIPT_UNKNOWN);
    ASSERT_EQ(pGame->GetClientScripts().size(), 1u);
    EXPECT_EQ(pGame->GetClientScripts()[0].m_Kind, RESOURCE_SCRIPT_JAVASCRIPT);
    ASSERT_EQ(pGame->GetDependencies().size(), 1u);
    // The dependency handle points at the very resource the manager returns for base.
    EXPECT_EQ(pGame->GetDependencies()[0].Get(), m_Mgr.FindResourceByName("base"));
}

// A client file is copied into htdocs under a download name built from a hash of its lower-cased
// path, and its size and CRC are recorded. The url attribute in meta.xml doesn't change the name.
TEST_F(ResourceLoadingTest, ClientFilesArePublishedUnderTheirDownloadName)
{
    m_Tree.Write("resources/hud/meta.xml", R"(<meta><file src="ABC" type="client" url="ignored"/></meta>)");
    m_Tree.Write("resources/hud/ABC", "picture bytes");
    m_Mgr.RefreshResources(false);

    CResource* pHud = m_Mgr.FindResourceByName("hud");
    ASSERT_NE(pHud, nullptr);
    ASSERT_EQ(pHud->GetClientFiles().size(), 1u);
    const CResource::tClientFile& File = pHud->GetClientFiles()[0];
    // The SHA-256 of "abc": the path is folded to lower case before hashing.
    const std::string kName = "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";
    EXPECT_EQ(File.m_DownloadName, kName);
    // 13 is the byte length of "picture bytes".
    EXPECT_EQ(File.m_Size, 13u);
    EXPECT_EQ(File.m_CRC, 0xCB377B94u);
    EXPECT_EQ(m_Tree.Read("htdocs/resources/hud/" + kName), "picture bytes");
}

// A meta.xml that must fail its resource, and the message that says why.
struct BadCase
{
    // This also serves as the gtest test name through the lambda in INSTANTIATE_TEST_SUITE_P, so
    // it must be a valid identifier.
    const char* name;
    const char* meta; // null: no meta.xml at all
    // Matched as a substring of the whole log, so the malformed cases give only the start of the
    // message and leave out the column.
    const char* message;
};

// Each case fails the resource through a different rule: a missing or non-XML meta, broken XML, a
// missing or invalid attribute for each element kind, a script file that isn't there, an unknown
// dependency, and paths or dependency names that leave the resource folder.
const BadCase kBadCases[] = {
    {"NoMeta", nullptr, "unable to load meta.xml in resource bad!"},
    {"NotXml", "just some text", "unable to load meta.xml in resource bad!"},
    // Malformed after a well-formed start: what came before the fault must not start anything.
    {"Truncated", R"(<meta><script src="a.lua" type="server" language="lua"/>)",
     "bad/meta.xml is malformed at line 1, column"},
    {"WrongEndTag", R"(<meta><script src="a.lua" type="server" language="lua"/></meat>)",
     "bad/meta.xml is malformed at line 1, column"},
    {"ScriptWithoutLanguage", R"(<meta><script src="a.lua" type="server"/></meta>)",
     "language attribute missing on script element in resource bad!"},
    {"ScriptWithoutSrc", R"(<meta><script type="server" language="lua"/></meta>)",
     "src attribute missing on script element in resource bad!"},
    {"ScriptWithBadType", R"(<meta><script src="a.lua" type="both" language="lua"/></meta>)",
     "invalid type in resource bad!"},
    {"ScriptMissing", R"(<meta><script src="gone.lua" type="server" language="lua"/></meta>)",
     "unable to load script gone.lua in resource bad!"},
    {"MapWithoutType", R"(<meta><map src="a.lua"/></meta>)", "type attribute missing on map element in resource bad!"},
    {"FileWithoutType", R"(<meta><file src="a.lua"/></meta>)",
     "src or type attribute missing on file element in resource bad!"},
    {"ServerFile", R"(<meta><file src="a.lua" type="server"/></meta>)", "invalid type in resource bad!"},
    {"UnknownDependency", R"(<meta><dependency src="ghost"/></meta>)",
     "Unable to find dependency ghost for resource bad!"},
    {"ScriptEscapesUp", R"(<meta><script src="../secret.lua" type="server" language="lua"/></meta>)",
     "invalid path ../secret.lua on script element in resource bad!"},
    {"ScriptFromRoot", R"(<meta><script src="/secret.lua" type="server" language="lua"/></meta>)",
     "invalid path /secret.lua on script element in resource bad!"},
    {"MapWithBackslash", R"(<meta><map src="..\secret.lua" type="server"/></meta>)",
     "invalid path ..\\secret.lua on map element in resource bad!"},
    {"FileEscapesInside", R"(<meta><file src="x/../../secret.lua" type="client"/></meta>)",
     "invalid path x/../../secret.lua on file element in resource bad!"},
    {"DependencyIsAPath", R"(<meta><dependency src="../resources/good"/></meta>)",
     "invalid dependency ../resources/good in resource bad!"},
};

// Reuses the loading fixture, so each case gets a fresh tree and manager.
class BadMetaTest : public ResourceLoadingTest, public testing::WithParamInterface<BadCase>
{
};

TEST_P(BadMetaTest, FailsTheResourceWithItsMessage)
{
    const BadCase& c = GetParam();
    // A real file one level above bad, which ../secret.lua would reach. The escaping cases
    // therefore fail on the path rule and not on a missing file.
    m_Tree.Write("resources/secret.lua", "stolen()");
    m_Tree.Write("resources/good/meta.xml", kEmptyMeta);
    // a.lua exists, so the cases that name it fail only on the rule under test.
    m_Tree.Write("resources/bad/a.lua", "");
    if (c.meta != nullptr)
        m_Tree.Write("resources/bad/meta.xml", c.meta);
    m_Mgr.RefreshResources(false);

    EXPECT_EQ(m_Mgr.FindResourceByName("bad"), nullptr);
    // One failing resource must not stop the scan from loading the others.
    EXPECT_NE(m_Mgr.FindResourceByName("good"), nullptr);
    const std::string Log = m_Tree.LogText();
    // On failure, streams the whole log so the messages that were written can be seen.
    EXPECT_NE(Log.find(c.message), std::string::npos) << Log;
    EXPECT_NE(Log.find("Failed to load resource bad!"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Meta, BadMetaTest, testing::ValuesIn(kBadCases),
                         [](const testing::TestParamInfo<BadCase>& info) { return info.param.name; });

TEST_F(ResourceLoadingTest, ArchiveNeverReadsBesideItself)
{
    // main.lua exists in the server's own folder, where a joined empty folder path would point.
    m_Tree.Write("main.lua", "outside()");
    m_Tree.WriteTar("resources/pack.tar",
                    {{"meta.xml", R"(<meta><script src="main.lua" type="server" language="lua"/></meta>)"}});
    m_Mgr.RefreshResources(false);
    EXPECT_EQ(m_Mgr.FindResourceByName("pack"), nullptr);
    EXPECT_NE(m_Tree.LogText().find("unable to load script main.lua in resource pack!"), std::string::npos);
}

// 1024 bytes of 'x' don't form a readable TAR. Only that resource fails, and the refresh still
// loads good.
TEST_F(ResourceLoadingTest, DamagedArchiveFailsItsResourceOnly)
{
    m_Tree.Write("resources/broken.tar", std::string(1024, 'x'));
    m_Tree.Write("resources/good/meta.xml", kEmptyMeta);
    m_Mgr.RefreshResources(false);
    EXPECT_EQ(m_Mgr.FindResourceByName("broken"), nullptr);
    EXPECT_NE(m_Mgr.FindResourceByName("good"), nullptr);
}
} // namespace
