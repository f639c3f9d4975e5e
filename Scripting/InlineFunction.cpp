// Module callbacks as script functions, and script functions as modules see them.
#include "Scripting/InlineFunction.h"

#include "Engine/ArgumentInterface.h"
#include "Engine/Context.h"
#include "Engine/Native.h"
#include "Engine/ObjectInterface.h"
#include "Scripting/Scripting.h"

namespace Tarnwell3D
{

CInlineFunction::CInlineFunction(CScripting* scripting, ModuleFunction callback, void* user)
    : CFunction(scripting), m_pCallback(callback), m_pUser(user)
{
}

// Runs the module's callback with the caller's arguments and hands any returned values back,
// logging and failing when the callback reports an error.
bool CInlineFunction::Call(const CArguments& arguments, CReturnValue* result)
{
    // Collects the callback's returns locally, so the callback can return values even when the
    // caller passes a null result; they are moved out only when a result holder exists.
    CReturnValue results;
    // The frame has the scripting and the caller's arguments, but a null resource and a null
    // `this`, so the callback cannot ask which resource called it.
    CNativeState state(GetScripting(), nullptr, &arguments, nullptr, &results);
    // A nameless ScriptFunction only wraps the callback so that its Call does the invocation with
    // the argument count and the module's user pointer.
    const ScriptFunction function("", "", m_pCallback);
    if (!function.Call(&state, static_cast<int>(arguments.GetCount()), m_pUser))
    {
        Context::LogError("%s", g_szError);
        return false;
    }
    if (result)
        results.Move(result);
    return true;
}

bool CInlineFunction::IsSameFunction(const CFunction* other) const
{
    const CInlineFunction* inlineOther = dynamic_cast<const CInlineFunction*>(other);
    // Two inline functions are the same only when both the callback and the user pointer match;
    // any other CFunction kind gives null from dynamic_cast and so false.
    return inlineOther && inlineOther->m_pCallback == m_pCallback && inlineOther->m_pUser == m_pUser;
}

void* CFunctionInterface::Query(const tUUID& id)
{
    if (id == IFunction::ID)
        return Self(static_cast<IFunction*>(this));
    if (id == IBaseObject::ID)
        return static_cast<IBaseObject*>(CObjectInterface::Get(m_pFunction));
    return nullptr;
}

Result CFunctionInterface::Call(IArray* arguments, IArray* results)
{
    CArgument* argumentValue = CArgumentInterface::Unwrap(arguments);
    CArgument* resultValue = CArgumentInterface::Unwrap(results);
    // An array that was passed but cannot be unwrapped fails the call, while a null array is
    // accepted and means no arguments or no results wanted.
    if ((arguments && !argumentValue) || (results && !resultValue))
        return RESULT_NULL_POINTER;
    CArguments none;
    // Null arguments become an empty list, so the wrapped function always receives a valid
    // CArguments.
    const CArguments& callArguments = argumentValue ? *static_cast<CArgumentArray*>(argumentValue) : none;
    CReturnValue returned;
    // Any failure of the wrapped function, whatever kind of CFunction it is, reaches the module as
    // RESULT_REFUSED.
    if (!m_pFunction->Call(callArguments, &returned))
        return RESULT_REFUSED;
    if (resultValue)
        returned.Move(static_cast<CArgumentArray*>(resultValue));
    return RESULT_OK;
}

} // namespace Tarnwell3D
