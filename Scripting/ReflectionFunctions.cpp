// The script functions of the "reflection" namespace: clone, move, tostring, createFunction and
// call. Registered by the facade itself, which owns that namespace and its class "Function".
#include <string>

#include "Engine/ReflectionCalls.h"
#include "Scripting/Scripting.h"
#include "Scripting/ScriptingVM.h"

namespace Tarnwell3D
{

namespace
{

// Recovers the facade from the user pointer that RegisterReflectionFunctions passes.
CScripting* Facade(void* user)
{
    return static_cast<CScripting*>(user);
}

// The object at `index`, or null after "Expected Object for argument <index + 1>".
CBaseObject* CheckObject(CNativeState* state, size_t index)
{
    CArgument* argument = state->GetArgument(index);
    // A missing argument and a non-object value both lead to the same type error.
    CBaseObject* object = argument && argument->IsObject() ? argument->ToObject() : nullptr;
    if (!object)
        state->TypeError("Object", index);
    return object;
}

bool FunctionReflectionClone(CNativeState* state, int, void* user)
{
    CBaseObject* object = CheckObject(state, 0);
    if (!object)
        return false;
    // On failure, the message in g_szError is passed through "%s", so percent signs in it are not
    // read as format directives.
    CBaseObject* copy = Reflection::Clone(Facade(user), object);
    if (!copy)
        return state->Error("%s", g_szError);
    state->ReturnObject(copy);
    // Drops the reference that came with the copy from Clone once the copy has been returned.
    copy->Release();
    return true;
}

bool FunctionReflectionMove(CNativeState* state, int, void* user)
{
    CBaseObject* target = CheckObject(state, 0);
    // The source is checked only when the target passed, so a bad target is the only error
    // reported.
    CBaseObject* source = target ? CheckObject(state, 1) : nullptr;
    if (!source)
        return false;
    if (!Reflection::Move(Facade(user), target, source))
        return state->Error("%s", g_szError);
    state->ReturnBoolean(true);
    return true;
}

bool FunctionReflectionToString(CNativeState* state, int, void* user)
{
    CBaseObject* object = CheckObject(state, 0);
    std::string text;
    if (!object)
        return false;
    if (!Reflection::ToString(Facade(user), object, text))
        return state->Error("%s", g_szError);
    state->ReturnString(text.data(), text.size());
    return true;
}

bool FunctionReflectionCreateFunction(CNativeState* state, int, void*)
{
    // createFunction returns the checked function value itself as an object, with no wrapper.
    CFunction* function = state->CheckFunction(0);
    if (!function)
        return false;
    state->ReturnObject(function);
    return true;
}

bool FunctionReflectionCall(CNativeState* state, int, void* user)
{
    CBaseObject* object = nullptr;
    // Argument 0 must be an instance of the facade's Function class; object receives it.
    if (!state->CheckClass(Facade(user)->GetFunctionClass(), 0, false, &object))
        return false;
    // Arguments from index 1 on are forwarded, so call(f, 1, 2) calls f with 1 and 2.
    CArgumentArray arguments(state->GetArgumentCount());
    for (size_t i = 1; i < state->GetArgumentCount(); ++i)
        arguments.Add(state->GetArgument(i));
    CReturnValue result;
    if (!static_cast<CFunction*>(object)->Call(arguments, &result))
        return state->Error("The called function failed");
    // When the function returns nothing, the script call returns nothing either.
    if (result.GetReturnArgument())
        state->Return(result.GetReturnArgument());
    return true;
}

} // namespace

void CScripting::RegisterReflectionFunctions()
{
    // Each function gets the facade as its user pointer, which Facade() casts back.
    m_pReflection->RegisterFunction("clone", "x", FunctionReflectionClone, this);
    m_pReflection->RegisterFunction("move", "xx", FunctionReflectionMove, this);
    m_pReflection->RegisterFunction("tostring", "x", FunctionReflectionToString, this);
    m_pReflection->RegisterFunction("createFunction", "c", FunctionReflectionCreateFunction, this);
    m_pReflection->RegisterFunction("call", "x", FunctionReflectionCall, this);
}

} // namespace Tarnwell3D
