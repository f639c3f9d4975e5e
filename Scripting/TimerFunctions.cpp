// The script functions of the timer registry. Each receives the registry as its user pointer.
#include "Engine/Native.h"
#include "Engine/Reflection.h"
#include "Scripting/Scripting.h"
#include "Scripting/ScriptingVM.h"
#include "Scripting/TimerHandlers.h"

namespace Tarnwell3D
{

namespace
{
CTimerHandlers* Registry(void* pUser)
{
    return static_cast<CTimerHandlers*>(pUser);
}

// The shared body of the setters: the function is argument 0 and the values to pass start at
// iFirstValue. A full table is a script error, so a script never loses a timer without knowing.
bool CreateTimer(CNativeState* pState, void* pUser, double fInterval, int32_t iRepeats, size_t iFirstValue)
{
    CFunction* pFunction = pState->CheckFunction(0);
    if (pFunction == nullptr)
        return false;
    CTimerHandlers* pTimers = Registry(pUser);
    Strong<CScriptTimer> pTimer =
        Strong<CScriptTimer>::Adopt(new CScriptTimer(pTimers, pState->GetResource(), pFunction, fInterval, iRepeats));
    if (!pTimers->AddTimer(pTimer.Get()))
        return pState->Error("Too many timers (at most %d)", CTimerHandlers::kMaxTimers);
    for (size_t i = iFirstValue; i < pState->GetArgumentCount(); ++i)
        pTimer->GetArguments().Add(pState->GetArgument(i));
    pState->ReturnObject(pTimer.Get());
    return true;
}

// Milliseconds as an unsigned 32-bit count, in seconds.
bool CheckDelay(CNativeState* pState, double& fSeconds)
{
    uint32_t uiMilliseconds = 0;
    if (pState->CheckFunction(0) == nullptr || !pState->CheckNumber(1, uiMilliseconds))
        return false;
    fSeconds = uiMilliseconds / 1000.0;
    return true;
}

bool FunctionSetTimeout(CNativeState* pState, int, void* pUser)
{
    double fSeconds = 0.0;
    return CheckDelay(pState, fSeconds) && CreateTimer(pState, pUser, fSeconds, 1, 2);
}

bool FunctionSetInterval(CNativeState* pState, int, void* pUser)
{
    double fSeconds = 0.0;
    return CheckDelay(pState, fSeconds) && CreateTimer(pState, pUser, fSeconds, 0, 2);
}

bool FunctionSetImmediate(CNativeState* pState, int, void* pUser)
{
    return CreateTimer(pState, pUser, 0.0, 1, 1);
}

bool FunctionClearTimer(CNativeState* pState, int, void* pUser)
{
    CTimerHandlers* pTimers = Registry(pUser);
    CBaseObject* pObject = nullptr;
    if (!pState->CheckClass(pTimers->GetTimerClass(), 0, false, &pObject))
        return false;
    pState->ReturnBoolean(pTimers->RemoveTimer(static_cast<CScriptTimer*>(pObject)));
    return true;
}
} // namespace

void CTimerHandlers::RegisterFunctions(CScripting* pScripting)
{
    ReflectedNamespace* pGlobal = pScripting->GetGlobal();
    m_pTimerClass = pGlobal->NewClass("Timer");
    pGlobal->RegisterFunction("setTimeout", "ci*", FunctionSetTimeout, this);
    pGlobal->RegisterFunction("setInterval", "ci*", FunctionSetInterval, this);
    pGlobal->RegisterFunction("setImmediate", "c*", FunctionSetImmediate, this);
    for (const char* pszName : {"clearTimeout", "clearInterval", "clearImmediate"})
        pGlobal->RegisterFunction(pszName, "x", FunctionClearTimer, this);
}

} // namespace Tarnwell3D
