// The script functions of the command registry. Each receives the registry as its user pointer.
#include "Engine/Native.h"
#include "Scripting/CommandHandlers.h"
#include "Scripting/Resource.h"
#include "Scripting/ScriptCommandHandler.h"
#include "Scripting/Scripting.h"

namespace Tarnwell3D
{

namespace
{
CCommandHandlers* Registry(void* pUser)
{
    return static_cast<CCommandHandlers*>(pUser);
}

bool FunctionAddCommandHandler(CNativeState* pState, int, void* pUser)
{
    bool bReplace = false;
    const char* pszName = pState->CheckString(0);
    CFunction* pFunction = pszName ? pState->CheckFunction(1) : nullptr;
    // The replace flag is optional: a null third argument leaves it false, and a failed check of
    // any argument returns false without adding anything.
    if (pFunction == nullptr || (!pState->IsNull(2) && !pState->CheckBoolean(2, bReplace)))
        return false;
    // Code running outside a resource gets an error, since a script's handler is tied to the
    // resource that added it.
    if (pState->GetResource() == nullptr)
        return pState->Error("Only a resource's script can add a command handler");
    CCommandHandlers* pCommands = Registry(pUser);
    // The script answers with the registry's result; the handler is made with the calling
    // resource, so any caller may run it.
    pState->ReturnBoolean(pCommands->AddResourceHandler(
        new CScriptCommandHandler(pCommands, pState->GetResource(), pFunction), pszName, bReplace));
    return true;
}

bool FunctionRemoveCommandHandler(CNativeState* pState, int, void* pUser)
{
    const char* pszName = pState->CheckString(0);
    if (pszName == nullptr)
        return false;
    // The calling resource, null outside one, goes to the registry together with the name.
    pState->ReturnBoolean(Registry(pUser)->RemoveCommandHandler(pszName, pState->GetResource()));
    return true;
}

bool FunctionHasCommandHandler(CNativeState* pState, int, void* pUser)
{
    const char* pszName = pState->CheckString(0);
    if (pszName == nullptr)
        return false;
    pState->ReturnBoolean(Registry(pUser)->HasCommandHandler(pszName));
    return true;
}

bool FunctionConsoleCommand(CNativeState* pState, int, void* pUser)
{
    const char* pszLine = pState->CheckString(0);
    if (pszLine == nullptr)
        return false;
    // The line counts as trusted only when it comes from a privileged resource; code outside any
    // resource runs it untrusted, and no client is passed.
    const bool bTrusted = pState->GetResource() != nullptr && pState->GetResource()->IsPrivileged();
    pState->ReturnBoolean(Registry(pUser)->ConsoleCommand(pszLine, nullptr, bTrusted));
    return true;
}
} // namespace

// Each function gets this registry as its user pointer, which Registry casts back.
void CCommandHandlers::RegisterFunctions(CScripting* pScripting)
{
    ReflectedNamespace* pGlobal = pScripting->GetGlobal();
    pGlobal->RegisterFunction("addCommandHandler", "sc|b", FunctionAddCommandHandler, this);
    pGlobal->RegisterFunction("removeCommandHandler", "s", FunctionRemoveCommandHandler, this);
    pGlobal->RegisterFunction("hasCommandHandler", "s", FunctionHasCommandHandler, this);
    pGlobal->RegisterFunction("consoleCommand", "s", FunctionConsoleCommand, this);
}

} // namespace Tarnwell3D
