// CScriptCommandHandler: a command handler that a resource's script added. It holds the script
// function and calls it with the command name, the parameters (null when there are none) and,
// when the registry passes clients, the calling client. Owned by the command registry until its
// resource stops or the script removes it; main thread only.
#pragma once

#include "Engine/TarnwellReference.h"
#include "Scripting/CommandHandler.h"

namespace Tarnwell3D
{

class CCommandHandlers;
class CFunction;

class CScriptCommandHandler : public CCommandHandler
{
public:
    // The registry and the resource are borrowed; the function is held.
    CScriptCommandHandler(CCommandHandlers* pCommands, CResource* pResource, CFunction* pFunction);
    ~CScriptCommandHandler() override;

    // A script error has been reported by its engine; the command still counts as handled.
    void Execute(const char* pszCommand, const char* pszParameters, CBaseObject* pClient) override;

private:
    CCommandHandlers* m_pCommands;
    Strong<CFunction> m_pFunction;
};

} // namespace Tarnwell3D
