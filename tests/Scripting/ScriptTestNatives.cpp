// The test natives every binding's tests call.
#include "tests/Scripting/ScriptTestNatives.h"

#include "Engine/ArgumentMap.h"

using namespace Tarnwell3D;

// The one definition of CThing's static counter, starting at zero.
int CThing::s_Alive = 0;

namespace
{

// Hands the first argument straight back, so a binding's round trip of any value can be compared.
bool Echo(CNativeState* state, int, void*)
{
    state->Return(state->GetArgument(0));
    return true;
}

bool KindOf(CNativeState* state, int, void*)
{
    CArgument* argument = state->GetArgument(0);
    // Returns "none" when there is no first argument, and otherwise the name of its type.
    state->ReturnString(argument ? GetArgumentTypeName(argument->GetType()) : "none");
    return true;
}

// Returns the entry count of an array or a dictionary. Any other value, or no argument, fails the
// call with "no container".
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
    // Always fails, with the message "failure 7" once the %d is filled in.
    return state->Error("failure %d", 7);
}

// Replaces the content of the Strong<CArgument> given as user data with a clone of the first
// argument. With no argument it is set to null.
bool Store(CNativeState* state, int, void* user)
{
    CArgument* argument = state->GetArgument(0);
    static_cast<Strong<CArgument>*>(user)->operator=(Strong<CArgument>::Adopt(argument ? argument->Clone() : nullptr));
    return true;
}

// Destroys the environment whose pointer was registered as user data, then sets that pointer to
// null so the test can see it is gone.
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

// A null first argument leaves the value at 0; a present non-number fails the call. The class
// comes from user data, so the same function builds both Thing and SpecialThing. Release runs
// after ReturnObject, so the returned value has to keep its own reference.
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

// Fetches the call's this as an object of the class in user data. Returns null when there is none,
// and every method below then fails.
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
    // Writes the number straight into m_Value. Fails when there is no thing or the value isn't a
    // number.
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
    // Returns the new total: a thing holding 5, given 3, stores and returns 8.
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

// Builds a CVector3DObject tagged with the Vec3 class and releases the local reference after
// returning it, as ConstructThing does.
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

// Registers the globals, a tools namespace with a second echo, Thing, SpecialThing, Vec3 and two
// defines, and returns the Thing and SpecialThing classes. stored and environment must stay valid
// while scripts can call store or destroyEnvironment, because those functions write through them.
tScriptTestClasses RegisterScriptTestNatives(CScripting& scripting, Strong<CArgument>* stored,
                                             CScriptEnvironment** environment)
{
    ReflectedNamespace* global = scripting.GetGlobal();
    global->RegisterFunction("echo", ".", Echo);
    global->RegisterFunction("kindOf", ".", KindOf);
    global->RegisterFunction("countOf", ".", CountOf);
    global->RegisterFunction("fail", "", Fail);
    global->RegisterFunction("store", ".", Store, stored);
    global->RegisterFunction("destroyEnvironment", "", DestroyEnvironment, environment);
    global->RegisterFunction("vector", "", MakeVector);
    // Only a getter is passed, and it returns 42.
    global->AddProperty(nullptr, "counter", ARGUMENT_INTEGER, GetCounter);
    global->AddNamespace("tools")->RegisterFunction("echo", ".", Echo);

    ReflectedClass* thingClass = global->NewClass("Thing");
    thingClass->RegisterConstructor("|i", ConstructThing, thingClass);
    thingClass->AddProperty(thingClass, "value", ARGUMENT_INTEGER, GetValue, SetValue);
    thingClass->AddProperty(thingClass, "name", ARGUMENT_STRING, GetName);
    thingClass->RegisterFunction("add", "ti", Add, thingClass);
    thingClass->RegisterToString(ThingToString, thingClass);
    // SpecialThing is created with Thing as its parent. Its constructor is given its own class, so
    // the objects it builds carry SpecialThing.
    ReflectedClass* specialThingClass = global->NewClass("SpecialThing", thingClass);
    specialThingClass->RegisterConstructor("|i", ConstructThing, specialThingClass);
    ReflectedClass* vector = global->NewClass("Vec3");
    vector->RegisterConstructor("", ConstructVector, vector);
    scripting.GetDefineHandlers().Define("TEST_CONSTANT", 12);
    // 0xFFFFFFFFu lies above the int32_t range that the numbers elsewhere in this file use.
    scripting.GetDefineHandlers().Define("TEST_UNSIGNED", 0xFFFFFFFFu);
    return {thingClass, specialThingClass};
}
