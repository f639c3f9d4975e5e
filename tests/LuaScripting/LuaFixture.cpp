// The test facade: native functions and classes that the Lua tests call.
#include "tests/LuaScripting/LuaFixture.h"

#include "Engine/ArgumentMap.h"

using namespace Tarnwell3D;

int CThing::s_Alive = 0;

namespace
{

bool Echo(CNativeState* state, int, void*)
{
    state->Return(state->GetArgument(0));
    return true;
}

bool KindOf(CNativeState* state, int, void*)
{
    CArgument* argument = state->GetArgument(0);
    state->ReturnString(argument ? GetArgumentTypeName(argument->GetType()) : "none");
    return true;
}

bool CountOf(CNativeState* state, int, void*)
{
    CArgument* argument = state->GetArgument(0);
    if (argument && argument->IsArray())
        state->ReturnNumber(static_cast<int32_t>(static_cast<CArgumentArray*>(argument)->GetCount()));
    else if (argument && argument->IsDictionary())
        state->ReturnNumber(static_cast<int32_t>(static_cast<CArgumentMap*>(argument)->GetCount()));
    else
        return state->Error("no container");
    return true;
}

bool Fail(CNativeState* state, int, void*)
{
    return state->Error("failure %d", 7);
}

bool Store(CNativeState* state, int, void* user)
{
    CArgument* argument = state->GetArgument(0);
    static_cast<Strong<CArgument>*>(user)->operator=(Strong<CArgument>::Adopt(argument ? argument->Clone() : nullptr));
    return true;
}

bool DestroyEnvironment(CNativeState*, int, void* user)
{
    auto** environment = static_cast<CScriptEnvironment**>(user);
    (*environment)->Destroy();
    *environment = nullptr;
    return true;
}

bool MakeVector(CNativeState* state, int, void*)
{
    state->ReturnVector3D(CVector3D(1, 2, 3));
    return true;
}

bool ConstructThing(CNativeState* state, int, void* user)
{
    int32_t value = 0;
    if (!state->IsNull(0) && !state->CheckNumber(0, value))
        return false;
    CThing* thing = new CThing(value);
    thing->SetReflectedClass(static_cast<ReflectedClass*>(user));
    state->ReturnObject(thing);
    thing->Release();
    return true;
}

CThing* ThisThing(CNativeState* state, void* user)
{
    CBaseObject* object = nullptr;
    return state->GetThis(static_cast<ReflectedClass*>(user), &object) ? static_cast<CThing*>(object) : nullptr;
}

bool GetValue(CNativeState* state, int, void* user)
{
    CThing* thing = ThisThing(state, user);
    if (!thing)
        return false;
    state->ReturnNumber(static_cast<int32_t>(thing->m_Value));
    return true;
}

bool SetValue(CNativeState* state, int, void* user)
{
    CThing* thing = ThisThing(state, user);
    return thing && state->CheckNumber(0, thing->m_Value);
}

bool GetName(CNativeState* state, int, void*)
{
    state->ReturnString("thing");
    return true;
}

bool Add(CNativeState* state, int, void* user)
{
    CThing* thing = ThisThing(state, user);
    int32_t amount = 0;
    if (!thing || !state->CheckNumber(0, amount))
        return false;
    thing->m_Value += amount;
    state->ReturnNumber(static_cast<int32_t>(thing->m_Value));
    return true;
}

bool ThingToString(CNativeState* state, int, void* user)
{
    CThing* thing = ThisThing(state, user);
    if (!thing)
        return false;
    state->ReturnString(("Thing(" + std::to_string(thing->m_Value) + ")").c_str());
    return true;
}

bool ConstructVector(CNativeState* state, int, void* user)
{
    CBaseObject* vector = new CVector3DObject();
    vector->SetReflectedClass(static_cast<ReflectedClass*>(user));
    state->ReturnObject(vector);
    vector->Release();
    return true;
}

bool GetCounter(CNativeState* state, int, void*)
{
    state->ReturnNumber(int32_t(42));
    return true;
}

} // namespace

CLuaFixture::CLuaFixture()
{
    ReflectedNamespace* global = m_Scripting.GetGlobal();
    global->RegisterFunction("echo", ".", Echo);
    global->RegisterFunction("kindOf", ".", KindOf);
    global->RegisterFunction("countOf", ".", CountOf);
    global->RegisterFunction("fail", "", Fail);
    global->RegisterFunction("store", ".", Store, &m_Stored);
    global->RegisterFunction("destroyEnvironment", "", DestroyEnvironment, &m_pEnvironment);
    global->RegisterFunction("vector", "", MakeVector);
    global->AddProperty(nullptr, "counter", ARGUMENT_INTEGER, GetCounter);
    global->AddNamespace("tools")->RegisterFunction("echo", ".", Echo);

    m_pThingClass = global->NewClass("Thing");
    m_pThingClass->RegisterConstructor("|i", ConstructThing, m_pThingClass);
    m_pThingClass->AddProperty(m_pThingClass, "value", ARGUMENT_INTEGER, GetValue, SetValue);
    m_pThingClass->AddProperty(m_pThingClass, "name", ARGUMENT_STRING, GetName);
    m_pThingClass->RegisterFunction("add", "ti", Add, m_pThingClass);
    m_pThingClass->RegisterToString(ThingToString, m_pThingClass);
    m_pSpecialThingClass = global->NewClass("SpecialThing", m_pThingClass);
    m_pSpecialThingClass->RegisterConstructor("|i", ConstructThing, m_pSpecialThingClass);
    ReflectedClass* vector = global->NewClass("Vec3");
    vector->RegisterConstructor("", ConstructVector, vector);
    m_Events.RegisterFunctions(&m_Scripting);
    m_Timers.RegisterFunctions(&m_Scripting);
    m_KeyBinds.RegisterFunctions(&m_Scripting);
    m_Scripting.GetDefineHandlers().Define("TEST_CONSTANT", 12);
    m_Scripting.GetDefineHandlers().Define("TEST_UNSIGNED", 0xFFFFFFFFu);

    m_pVM = new CLuaScripting(&m_Scripting);
    m_Scripting.AddVM(CLuaScripting::GetId(), m_pVM);
    EXPECT_TRUE(m_Scripting.DefineAllClasses());
    m_pEnvironment = m_pVM->CreateEnvironment(m_pResource, "test");
}

CLuaFixture::~CLuaFixture()
{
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
    static_cast<CLuaScriptEnvironment*>(m_pEnvironment)->PushTable(state);
    ASSERT_TRUE(m_pVM->PushArgument(value, state));
    lua_setfield(state, -2, name);
    lua_pop(state, 1);
}
