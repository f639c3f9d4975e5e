// The script memory budget in JavaScript: it is the engine's heap limit, and the environment whose
// code meets it gets a script error and is marked over budget while the engine goes on.
#include "tests/JSScripting/JSFixture.h"
#include "tests/Scripting/ScriptMemoryCase.h"

using namespace Tarnwell3D;

namespace
{

const ScriptMemoryCase kRunaways[] = {
    {"ArrayOfObjects", "const a = []; for (;;) a.push({n: a.length});", true},
    {"LinkedObjects", "let head = null; for (;;) head = {next: head, text: 'x' + Math.random()};", true},
    {"CaughtByTheScript", "let a = []; try { for (;;) a.push([a.length]); } catch (e) {} a = null;", false},
};

class JSMemoryTest : public testing::TestWithParam<ScriptMemoryCase>
{
protected:
    JSMemoryTest()
    {
        m_Scripting.GetMemoryBudget().SetLimitMegabytes(32); // read when the engine starts
        m_pVM = new CJSScripting(&m_Scripting);
        m_Scripting.AddVM(CJSScripting::GetId(), m_pVM);
        m_Scripting.DefineAllClasses();
    }

    bool Run(CScriptEnvironment* environment, const std::string& code)
    {
        CMemoryStream source(code.data(), code.size());
        return environment->DoFile(&source, "test.js");
    }

    CLogCapture m_Log;
    CScripting m_Scripting{nullptr};
    CJSScripting* m_pVM;
};

TEST_P(JSMemoryTest, RunawayIsStoppedAndMarkedOverBudget)
{
    m_Scripting.GetBudget().SetTimeout(0); // the heap limit, not the clock, must stop it
    CScriptEnvironment* runaway = m_pVM->CreateEnvironment(nullptr, "runaway");
    ASSERT_NE(runaway, nullptr);
    EXPECT_EQ(Run(runaway, GetParam().script), !GetParam().fails) << m_Log.Text();
    if (GetParam().fails)
    {
        EXPECT_NE(m_Log.Text().find("not enough memory: the JavaScript heap is at the script memory limit of 32 MB"),
                  std::string::npos)
            << m_Log.Text();
    }
    EXPECT_EQ(m_Log.Text().find("ran longer than"), std::string::npos) << m_Log.Text();
    EXPECT_TRUE(runaway->IsOverMemoryBudget());
    runaway->Destroy();
    m_pVM->CollectGarbage();

    CScriptEnvironment* next = m_pVM->CreateEnvironment(nullptr, "next");
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(Run(next, "const a = []; for (let i = 0; i < 100000; ++i) a.push({i}); if (a.length !== 100000) "
                          "throw new Error('short');"))
        << m_Log.Text();
    EXPECT_FALSE(next->IsOverMemoryBudget());
    next->Destroy();
}

INSTANTIATE_TEST_SUITE_P(Budget, JSMemoryTest, testing::ValuesIn(kRunaways),
                         [](const testing::TestParamInfo<ScriptMemoryCase>& info) { return info.param.name; });

} // namespace
