// The test facade: native functions and classes that the JavaScript tests call.
#include "tests/JSScripting/JSFixture.h"

using namespace Tarnwell3D;

// The constructor increments this count and the destructor decrements it. Tests record the count
// before they start and compare it afterwards to learn whether a CJSThing was destroyed.
int CJSThing::s_Alive = 0;

namespace
{

const char kPrelude[] =
    "function check(condition, message) { if (!condition) throw new Error(message || 'check failed'); } ";

// Sends argument 0 straight back, which runs it through both the script-to-native and
// native-to-script conversions.
bool Echo(CNativeState* state, int, void*)
{
    state->Return(state->GetArgument(0));
    return true;
}

// A null argument is how a call with no arguments shows up, so kindOf() yields "none".
bool KindOf(CNativeState* state, int, void*)
{
    CArgument* argument = state->GetArgument(0);
    state->ReturnString(argument ? GetArgumentTypeName(argument->GetType()) : "none");
    return true;
}

// Returns what Error returns, which the tests expect to fail the call with the message "failure
// 7".
bool Fail(CNativeState* state, int, void*)
{
    return state->Error("failure %d", 7);
}

// Keeps a clone of its argument in the Strong<CArgument> given as user data.
bool Keep(CNativeState* state, int, void* user)
{
    // The argument belongs to the current call, so a clone is stored. Registered with &m_Stored as
    // its user data; with no argument it stores null.
    CArgument* argument = state->GetArgument(0);
    *static_cast<Strong<CArgument>*>(user) = Strong<CArgument>::Adopt(argument ? argument->Clone() : nullptr);
    return true;
}

// Returns the value the test handed over with Give().
bool Given(CNativeState* state, int, void* user)
{
    // user is &m_Given; each call converts the stored argument anew, which is what the
    // wrapper-identity tests compare.
    state->Return(*static_cast<Strong<CArgument>*>(user));
    return true;
}

// Leaving the argument out, or passing null, gives value 0, so Thing() reads 0 and Thing(5) reads
// 5; any other non-integer fails the construction. user is the class the constructor was
// registered on, which is why SpecialThing objects get SpecialThing's class. The reference from
// new is released after ReturnObject has the object.
bool ConstructThing(CNativeState* state, int, void* user)
{
    int32_t value = 0;
    if (!state->IsNull(0) && !state->CheckNumber(0, value))
        return false;
    CJSThing* thing = new CJSThing(value);
    thing->SetReflectedClass(static_cast<ReflectedClass*>(user));
    state->ReturnObject(thing);
    thing->Release();
    return true;
}

// GetThis checks the receiver against the class given as user and yields null for a receiver of
// the wrong kind. The member functions below turn that null into a failed call.
CJSThing* ThisThing(CNativeState* state, void* user)
{
    CBaseObject* object = nullptr;
    return state->GetThis(static_cast<ReflectedClass*>(user), &object) ? static_cast<CJSThing*>(object) : nullptr;
}

bool GetValue(CNativeState* state, int, void* user)
{
    CJSThing* thing = ThisThing(state, user);
    if (thing)
        state->ReturnNumber(static_cast<int32_t>(thing->m_Value));
    return thing != nullptr;
}

// CheckNumber writes directly into m_Value, and a non-number makes the assignment fail.
bool SetValue(CNativeState* state, int, void* user)
{
    CJSThing* thing = ThisThing(state, user);
    return thing && state->CheckNumber(0, thing->m_Value);
}

bool GetLabel(CNativeState* state, int, void*)
{
    state->ReturnString("thing");
    return true;
}

// Needs both a Thing receiver and an integer. For example, value 10 and add(5) store and return
// 15.
bool Add(CNativeState* state, int, void* user)
{
    CJSThing* thing = ThisThing(state, user);
    int32_t amount = 0;
    if (!thing || !state->CheckNumber(0, amount))
        return false;
    thing->m_Value += amount;
    state->ReturnNumber(static_cast<int32_t>(thing->m_Value));
    return true;
}

// thing.keep(value): the thing holds the value until it is destroyed.
bool KeepOnThing(CNativeState* state, int, void* user)
{
    // Replaces any value kept before, so calling keep twice leaves only the second value held.
    CJSThing* thing = ThisThing(state, user);
    if (!thing)
        return false;
    CArgument* argument = state->GetArgument(0);
    thing->m_Kept = Strong<CArgument>::Adopt(argument ? argument->Clone() : nullptr);
    return true;
}

bool ThingToString(CNativeState* state, int, void* user)
{
    CJSThing* thing = ThisThing(state, user);
    if (thing)
        state->ReturnString(("Thing(" + std::to_string(thing->m_Value) + ")").c_str());
    return thing != nullptr;
}

bool ConstructVector(CNativeState* state, int, void* user)
{
    // With no arguments the vector keeps CVector3D's default value. With any arguments, all three
    // components must be numbers.
    CVector3D value;
    if (state->GetArgumentCount() != 0 &&
        !(state->CheckNumber(0, value.x) && state->CheckNumber(1, value.y) && state->CheckNumber(2, value.z)))
        return false;
    CBaseObject* vector = new CVector3DObject(value);
    vector->SetReflectedClass(static_cast<ReflectedClass*>(user));
    state->ReturnObject(vector);
    vector->Release();
    return true;
}

// The member pointer picks the component, so one body serves the x, y and z getters registered in
// the constructor.
template <float CVector3D::*TComponent> bool GetComponent(CNativeState* state, int, void* user)
{
    CBaseObject* object = nullptr;
    if (!state->GetThis(static_cast<ReflectedClass*>(user), &object))
        return false;
    state->ReturnNumber(static_cast<CVector3DObject*>(object)->m_Value.*TComponent);
    return true;
}

// Backs the "counter" property, which has no setter and so can only be read.
bool GetCounter(CNativeState* state, int, void*)
{
    state->ReturnNumber(int32_t(42));
    return true;
}

} // namespace

CJSFixture::CJSFixture()
{
    ReflectedNamespace* global = m_Scripting.GetGlobal();
    global->RegisterFunction("echo", ".", Echo);
    global->RegisterFunction("kindOf", ".", KindOf);
    global->RegisterFunction("fail", "", Fail);
    // The address of a fixture field is passed as user data, which ties store to m_Stored and, on
    // the next line, given to m_Given.
    global->RegisterFunction("store", ".", Keep, &m_Stored);
    global->RegisterFunction("given", "", Given, &m_Given);
    // The same Echo is also registered under the "tools" namespace on the line after this one.
    global->AddProperty(nullptr, "counter", ARGUMENT_INTEGER, GetCounter);
    global->AddNamespace("tools")->RegisterFunction("echo", ".", Echo);

    m_pThingClass = global->NewClass("Thing");
    m_pThingClass->RegisterConstructor("|i", ConstructThing, m_pThingClass);
    m_pThingClass->AddProperty(m_pThingClass, "value", ARGUMENT_INTEGER, GetValue, SetValue);
    m_pThingClass->AddProperty(m_pThingClass, "label", ARGUMENT_STRING, GetLabel);
    m_pThingClass->RegisterFunction("add", "ti", Add, m_pThingClass);
    m_pThingClass->RegisterFunction("keep", "t.", KeepOnThing, m_pThingClass);
    m_pThingClass->RegisterToString(ThingToString, m_pThingClass);
    // SpecialThing derives from Thing. It reuses ConstructThing but passes its own class, so its
    // objects report SpecialThing.
    ReflectedClass* special = global->NewClass("SpecialThing", m_pThingClass);
    special->RegisterConstructor("|i", ConstructThing, special);
    ReflectedClass* vector = global->NewClass("Vec3");
    vector->RegisterConstructor("|fff", ConstructVector, vector);
    vector->AddProperty(vector, "x", ARGUMENT_FLOAT, GetComponent<&CVector3D::x>);
    vector->AddProperty(vector, "y", ARGUMENT_FLOAT, GetComponent<&CVector3D::y>);
    vector->AddProperty(vector, "z", ARGUMENT_FLOAT, GetComponent<&CVector3D::z>);
    m_Scripting.GetDefineHandlers().Define("TEST_CONSTANT", 12);
    // The Lua binding test expects this to read as 4294967295.
    m_Scripting.GetDefineHandlers().Define("TEST_UNSIGNED", 0xFFFFFFFFu);

    // Everything is registered before the VM is created. The VM is added before DefineAllClasses,
    // and the environment is created last.
    m_pVM = new CJSScripting(&m_Scripting);
    m_Scripting.AddVM(CJSScripting::GetId(), m_pVM);
    EXPECT_TRUE(m_Scripting.DefineAllClasses());
    m_pEnvironment = m_pVM->CreateEnvironment(nullptr, "test");
}

CJSFixture::~CJSFixture()
{
    // The two held arguments may refer to script values, so they are released while the
    // environment still exists.
    m_Stored.Reset();
    m_Given.Reset();
    // Tests that destroy the environment themselves set the pointer to null, so it is checked
    // before use.
    if (m_pEnvironment)
        m_pEnvironment->Destroy();
}

bool CJSFixture::Run(const std::string& code, CScriptEnvironment* environment)
{
    // The prelude and the code become one source named "test.js". The fixture's environment is
    // used when the caller passes none.
    std::string text = kPrelude + code;
    CMemoryStream source(text.data(), text.size());
    return (environment ? environment : m_pEnvironment)->DoFile(&source, "test.js");
}

CJSThing* CJSFixture::NewThing(int value)
{
    CJSThing* thing = new CJSThing(value);
    // Setting the class is what makes the object convert as a Thing wrapper.
    thing->SetReflectedClass(m_pThingClass);
    return thing;
}
