// The resource-backed Lua fixture and its parameterised test.
#include "tests/LuaScripting/LuaResourceFixture.h"

#include "LuaScripting/LuaScripting.h"

using namespace Tarnwell3D;

// Adds the Lua VM, registers the manager's script functions, then defines every class. If defining
// the classes fails, the test fails but still runs.
CLuaResourceFixture::CLuaResourceFixture()
{
    m_Scripting.AddVM(CLuaScripting::GetId(), new CLuaScripting(&m_Scripting));
    m_Mgr.RegisterFunctions();
    EXPECT_TRUE(m_Scripting.DefineAllClasses());
}

void CLuaResourceFixture::WriteFile(const std::string& Path, const std::string& Content)
{
    // Every file goes under the folder of the resource "library", which is the resource that Run
    // starts.
    m_Tree.Write("resources/library/" + Path, Content);
}

bool CLuaResourceFixture::Run(const std::string& Code)
{
    // meta.xml is written again on each run, with main.lua as the resource's only server script.
    WriteFile("meta.xml", "<meta><script src=\"main.lua\" type=\"server\" language=\"lua\"/></meta>");
    // The appended print is the end marker: finding it in the log shows the whole chunk ran.
    WriteFile("main.lua", Code + "\nprint('script reached its end')\n");
    // The refresh picks up the files just written, and Stop followed by Start loads the script
    // afresh.
    m_Mgr.RefreshResources(false);
    CResource* pResource = m_Mgr.FindResourceByName("library");
    if (pResource == nullptr)
        return false;
    pResource->Stop(false);
    const bool bStarted = pResource->Start();
    const std::string Log = m_Tree.LogText();
    // Success needs all three: Start succeeded, no "SCRIPT ERROR" in the log, and the end marker
    // in the log.
    return bStarted && Log.find("SCRIPT ERROR") == std::string::npos &&
           Log.find("script reached its end") != std::string::npos;
}

void PrintTo(const CLuaResourceCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string LuaResourceCaseName(const testing::TestParamInfo<CLuaResourceCase>& info)
{
    return info.param.name;
}

TEST_P(CLuaResourceTest, Passes)
{
    // The case's files are written before Run, so the script finds them when it starts.
    for (const auto& File : GetParam().files)
        WriteFile(File.first, File.second);
    EXPECT_TRUE(Run(GetParam().script)) << m_Tree.LogText();
}
