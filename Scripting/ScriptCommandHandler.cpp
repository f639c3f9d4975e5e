// A console or chat command handled by a script function.
#include "Scripting/ScriptCommandHandler.h"

#include "Engine/ArgumentArray.h"
#include "Scripting/CommandHandlers.h"
#include "Scripting/ResourceUsage.h"
#include "Scripting/ScriptingVM.h"

namespace Tarnwell3D
{

CScriptCommandHandler::CScriptCommandHandler(CCommandHandlers* pCommands, CResource* pResource, CFunction* pFunction)
    : CCommandHandler(pResource), m_pCommands(pCommands), m_pFunction(pFunction)
{
}

CScriptCommandHandler::~CScriptCommandHandler() = default;

void CScriptCommandHandler::Execute(const char* pszCommand, const char* pszParameters, CBaseObject* pClient)
{
    CArgumentArray Arguments;
    Arguments.AddString(pszCommand);
    if (pszParameters != nullptr && pszParameters[0] != '\0')
        Arguments.AddString(pszParameters);
    else
        Arguments.AddNull(); // scripts test "if parameters then"
    if (m_pCommands->GetPassClient())
    {
        if (pClient != nullptr)
            Arguments.AddObject(pClient);
        else
            Arguments.AddNull();
    }
    Strong<CFunction> pFunction = m_pFunction; // the handler may be removed while it runs
    CResourceUsageScope Usage(GetResource(), "command", pszCommand, pFunction.Get());
    pFunction->Call(Arguments, nullptr);
}

} // namespace Tarnwell3D
