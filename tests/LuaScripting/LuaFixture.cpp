// The test facade: native functions and classes that the Lua tests call.
#include "tests/LuaScripting/LuaFixture.h"

using namespace Tarnwell3D;

CLuaFixture::CLuaFixture()
{
    // Passing the address of m_pEnvironment lets the natives see the environment that is created
    // only at the end of this constructor.
    tScriptTestClasses classes = RegisterScriptTestNatives(m_Scripting, &m_Stored, &m_pEnvironment);
    m_pThingClass = classes.m_pThing;
    m_pSpecialThingClass = classes.m_pSpecialThing;
    m_Events.RegisterFunctions(&m_Scripting);
    m_Timers.RegisterFunctions(&m_Scripting);
    m_KeyBinds.RegisterFunctions(&m_Scripting);

    m_pVM = new CLuaScripting(&m_Scripting);
    m_Scripting.AddVM(CLuaScripting::GetId(), m_pVM);
    // Classes are defined after the VM is added, so they exist in Lua before the environment is
    // created.
    EXPECT_TRUE(m_Scripting.DefineAllClasses());
    m_pEnvironment = m_pVM->CreateEnvironment(m_pResource, "test");
}

CLuaFixture::~CLuaFixture()
{
    // The stored value, timers and key binds are released while the environment still exists; it
    // is destroyed last.
    m_Stored.Reset();
    m_Timers.RemoveTimers();
    m_KeyBinds.RemoveHandlers();
    if (m_pEnvironment)
        m_pEnvironment->Destroy();
}

bool CLuaFixture::Run(const std::string& code, CScriptEnvironment* environment)
{
    CMemoryStream source(code.data(), code.size());
    return (environment ? environment : m_pEnvironment)->DoFile(&source, "test.lua");
}

CThing* CLuaFixture::NewThing(int value)
{
    CThing* thing = new CThing(value);
    thing->SetReflectedClass(m_pThingClass);
    return thing;
}

void CLuaFixture::SetGlobal(const char* name, const CArgument* value)
{
    lua_State* state = m_pVM->GetState();
    // The environment table is pushed first so that lua_setfield can pop the value into it at
    // index -2. lua_pop then removes the table, leaving the stack as it was.
    static_cast<CLuaScriptEnvironment*>(m_pEnvironment)->PushTable(state);
    ASSERT_TRUE(m_pVM->PushArgument(value, state));
    lua_setfield(state, -2, name);
    lua_pop(state, 1);
}

void PrintTo(const CLuaScriptCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string LuaScriptCaseName(const testing::TestParamInfo<CLuaScriptCase>& info)
{
    return info.param.name;
}

TEST_P(CLuaScriptTest, Passes)
{
    EXPECT_TRUE(Run(GetParam().script)) << m_Log.Text();
}
