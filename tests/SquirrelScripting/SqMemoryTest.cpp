// The script memory budget in Squirrel: the limit is the whole VM's, as JavaScript's heap limit
// is, and the environment whose code meets it gets a script error and is marked over budget,
// while the VM goes on for every other environment.
#include "tests/Scripting/ScriptMemoryCase.h"
#include "tests/SquirrelScripting/SqFixture.h"

using namespace Tarnwell3D;

namespace
{

const ScriptMemoryCase kRunaways[] = {
    {"GrowingTable", "local t = {}; for (local i = 0;; ++i) t[i] <- i;", true},
    {"ArrayOfTables", "local a = []; for (;;) a.append({n = a.len()});", true},
    {"DoublingString", "local s = \"x\"; for (;;) s += s;", true},
    {"GlobalsOfTheEnvironment", "for (local i = 0;; ++i) getroottable()[\"g\" + i] <- i;", true},
    {"CaughtByTheScript", "local a = []; try { for (;;) a.append([a.len()]); } catch (e) { a = null; }", false},
};

class SqMemoryTest : public CSqFixture, public testing::WithParamInterface<ScriptMemoryCase>
{
protected:
    SqMemoryTest()
    {
        m_Scripting.GetMemoryBudget().SetLimitMegabytes(8);
        m_Scripting.GetBudget().SetTimeout(0); // only the memory limit may stop these
    }
};

TEST_P(SqMemoryTest, RunawayIsRefusedAndMarkedOverBudget)
{
    EXPECT_EQ(Run(GetParam().script), !GetParam().fails) << m_Log.Text();
    EXPECT_TRUE(m_pEnvironment->IsOverMemoryBudget());
    if (GetParam().fails)
    {
        EXPECT_NE(m_Log.Text().find("not enough memory: the Squirrel heap is at the script memory limit of 8 MB"),
                  std::string::npos)
            << m_Log.Text();
    }
    EXPECT_EQ(m_Log.Text().find("ran longer than"), std::string::npos) << m_Log.Text();
    m_pEnvironment->Destroy();
    m_pEnvironment = nullptr;
    m_pVM->CollectGarbage();

    CScriptEnvironment* next = m_pVM->CreateEnvironment(m_pResource, "next");
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(Run("local a = []; for (local i = 0; i < 100000; ++i) a.append(i); assert(a.len() == 100000);", next))
        << m_Log.Text();
    EXPECT_FALSE(next->IsOverMemoryBudget());
    next->Destroy();
}

INSTANTIATE_TEST_SUITE_P(Budget, SqMemoryTest, testing::ValuesIn(kRunaways),
                         [](const testing::TestParamInfo<ScriptMemoryCase>& info) { return info.param.name; });

TEST_F(CSqFixture, MemoryFreedByAScriptIsGivenBack)
{
    m_Scripting.GetMemoryBudget().SetLimitMegabytes(4);
    m_Scripting.GetBudget().SetTimeout(0);
    // Twenty arrays of about 1 MB each: far past the limit in total, never more than one alive.
    EXPECT_TRUE(Run("for (local n = 0; n < 20; ++n) { local a = []; for (local i = 0; i < 60000; ++i) a.append(i); }"))
        << m_Log.Text();
    EXPECT_FALSE(m_pEnvironment->IsOverMemoryBudget());
    EXPECT_LT(m_pVM->GetMemoryBytes(), 1 << 20);
    EXPECT_TRUE(Run("::kept <- array(100000, 0);")) << m_Log.Text();
    EXPECT_GE(m_pVM->GetMemoryBytes(), 100000 * 16); // what the engine reports: what scripts hold
}

TEST_F(CSqFixture, NoLimitLetsAScriptGrow)
{
    m_Scripting.GetMemoryBudget().SetLimitMegabytes(0);
    m_Scripting.GetBudget().SetTimeout(0);
    EXPECT_TRUE(Run("local t = {}; for (local i = 0; i < 1000000; ++i) t[i] <- i;")) << m_Log.Text();
    EXPECT_FALSE(m_pEnvironment->IsOverMemoryBudget());
}

} // namespace
