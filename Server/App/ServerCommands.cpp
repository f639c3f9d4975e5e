// The bodies of "say", "quit"/"exit" and the reply to an unknown command.
#include "Server/App/ServerCommands.h"

#include <cstring>

#include "Multiplayer/NetMachine.h"
#include "Scripting/CommandHandlers.h"
#include "Server/App/BaseServer.h"

using namespace Tarnwell3D;

void CSayCommandHandler::Execute(const char*, const char* pszParameters, CBaseObject* pClient)
{
    // Only a caller that is a CNetMachine chats; a null or other caller does nothing. Null
    // parameters are sent as empty text of length 0.
    if (CNetMachine* pMachine = dynamic_cast<CNetMachine*>(pClient))
        m_pServer->UserChat(pMachine, pszParameters ? pszParameters : "", pszParameters ? strlen(pszParameters) : 0);
}

void CExitCommandHandler::Execute(const char*, const char*, CBaseObject*)
{
    m_pServer->RequestStop();
}

void CUnhandledCommandHandler2::Execute(const char* pszCommand, const char*, CBaseObject* pClient)
{
    CNetMachine* pMachine = dynamic_cast<CNetMachine*>(pClient);
    // Answers only when there is no caller or the caller is the console machine. A player or a
    // non-machine caller gets no reply.
    if (pClient != nullptr && (pMachine == nullptr || !pMachine->IsConsole()))
        return;
    m_pCommands->GetLogger()->LogFormatted(
        LOGTYPE_ERROR, "'%s' is not recognized as an internal or external command, operable program or batch file.",
        pszCommand);
}
