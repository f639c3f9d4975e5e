// The Squirrel test facade.
#include "tests/SquirrelScripting/SqFixture.h"

using namespace Tarnwell3D;

// The order matters. Natives and event functions are registered on m_Scripting before the Squirrel
// VM is added and DefineAllClasses runs, and the environment is created last.
// RegisterScriptTestNatives gets the addresses of m_Stored and m_pEnvironment, so store and
// destroyEnvironment can write to them from script.
CSqFixture::CSqFixture()
{
    tScriptTestClasses classes = RegisterScriptTestNatives(m_Scripting, &m_Stored, &m_pEnvironment);
    m_pThingClass = classes.m_pThing;
    m_pSpecialThingClass = classes.m_pSpecialThing;
    m_Events.RegisterFunctions(&m_Scripting);

    m_pVM = new CSqScripting(&m_Scripting);
    m_Scripting.AddVM(CSqScripting::GetId(), m_pVM);
    EXPECT_TRUE(m_Scripting.DefineAllClasses());
    m_pEnvironment = m_pVM->CreateEnvironment(m_pResource, "test");
}

// m_Stored is reset before the environment goes away. A test that destroyed the environment leaves
// m_pEnvironment null, so it is not destroyed twice.
CSqFixture::~CSqFixture()
{
    m_Stored.Reset();
    if (m_pEnvironment)
        m_pEnvironment->Destroy();
}

// Without an environment argument the fixture's own is used. Every run is named test.nut, the file
// name that error lines report.
bool CSqFixture::Run(const std::string& code, CScriptEnvironment* environment)
{
    CMemoryStream source(code.data(), code.size());
    return (environment ? environment : m_pEnvironment)->DoFile(&source, "test.nut");
}

CThing* CSqFixture::NewThing(int value)
{
    CThing* thing = new CThing(value);
    thing->SetReflectedClass(m_pThingClass);
    return thing;
}

// Pushes the root table, the name and the converted value. sq_newslot at -3 then creates or
// replaces the slot in the root table, and the pop drops the table.
void CSqFixture::SetGlobal(const char* name, const CArgument* value)
{
    auto* environment = static_cast<CSqScriptEnvironment*>(m_pEnvironment);
    HSQUIRRELVM thread = environment->GetThread();
    environment->PushRootTable(thread);
    sq_pushstring(thread, name, -1);
    ASSERT_TRUE(m_pVM->PushArgument(value, thread));
    sq_newslot(thread, -3, SQFalse);
    sq_pop(thread, 1);
}
