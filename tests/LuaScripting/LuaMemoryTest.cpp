// The script memory budget in Lua: the allocator charges each environment with what its code
// makes grow, refuses growth past the limit with a memory error, gives back what is freed, and
// leaves every other environment working.
#include "tests/LuaScripting/LuaFixture.h"
#include "tests/Scripting/ScriptMemoryCase.h"

using namespace Tarnwell3D;

namespace
{

const ScriptMemoryCase kRunaways[] = {
    {"GrowingTable", "local t = {} for i = 1, math.maxinteger do t[i] = i end", true},
    {"TableOfTables", "local t = {} for i = 1, math.maxinteger do t[i] = {i} end", true},
    {"DoublingString", "local s = 'x' while true do s = s .. s end", true},
    {"GlobalsOfTheEnvironment", "for i = 1, math.maxinteger do _ENV['g' .. i] = i end", true},
    {"CaughtByPcall",
     "local t = {} local ok = pcall(function() for i = 1, math.maxinteger do t[i] = {} end end) "
     "assert(not ok) t = nil collectgarbage()",
     false},
};

class LuaMemoryTest : public CLuaFixture, public testing::WithParamInterface<ScriptMemoryCase>
{
protected:
    LuaMemoryTest()
    {
        m_Scripting.GetMemoryBudget().SetLimitMegabytes(8);
        m_Scripting.GetBudget().SetTimeout(0); // only the memory limit may stop these
    }
};

TEST_P(LuaMemoryTest, RunawayIsRefusedAndMarkedOverBudget)
{
    CScriptEnvironment* other = m_pVM->CreateEnvironment(m_pResource, "other");
    EXPECT_EQ(Run(GetParam().script), !GetParam().fails) << m_Log.Text();
    EXPECT_TRUE(m_pEnvironment->IsOverMemoryBudget());
    if (GetParam().fails)
    {
        EXPECT_NE(m_Log.Text().find("SCRIPT ERROR: not enough memory: the resource's scripts hold more than the "
                                    "script memory limit of 8 MB"),
                  std::string::npos)
            << m_Log.Text();
    }
    // Another resource is not charged with it.
    EXPECT_FALSE(other->IsOverMemoryBudget());
    EXPECT_TRUE(Run("local t = {} for i = 1, 100000 do t[i] = i end assert(#t == 100000)", other)) << m_Log.Text();
    other->Destroy();
}

INSTANTIATE_TEST_SUITE_P(Budget, LuaMemoryTest, testing::ValuesIn(kRunaways),
                         [](const testing::TestParamInfo<ScriptMemoryCase>& info) { return info.param.name; });

TEST_F(CLuaFixture, MemoryFreedByAScriptIsGivenBack)
{
    m_Scripting.GetMemoryBudget().SetLimitMegabytes(4);
    m_Scripting.GetBudget().SetTimeout(0);
    // Twenty tables of about 1 MB each: far past the limit in total, never more than two alive.
    EXPECT_TRUE(Run("for n = 1, 20 do local t = {} for i = 1, 50000 do t[i] = i end collectgarbage() end"))
        << m_Log.Text();
    EXPECT_FALSE(m_pEnvironment->IsOverMemoryBudget());
}

TEST_F(CLuaFixture, NoLimitLetsAScriptGrow)
{
    m_Scripting.GetMemoryBudget().SetLimitMegabytes(0);
    m_Scripting.GetBudget().SetTimeout(0);
    EXPECT_TRUE(Run("local t = {} for i = 1, 1000000 do t[i] = i end")) << m_Log.Text();
    EXPECT_FALSE(m_pEnvironment->IsOverMemoryBudget());
}

} // namespace
