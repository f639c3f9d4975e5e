// The operator's commands: the monitor's tables, kicking a player with a reason, a private message.
#include "Server/App/OperatorCommands.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "Engine/Context.h"
#include "Engine/Logger.h"
#include "Multiplayer/NetMachine.h"
#include "Scripting/CommandHandlers.h"
#include "Server/App/BaseServer.h"
#include "Server/App/MonitorReports.h"
#include "Server/App/ServerMonitor.h"

using namespace Tarnwell3D;

namespace
{
// Reason code passed to Disconnect when a player is kicked.
constexpr uint32_t kDisconnectKicked = 13;
constexpr uint32_t kOperatorColour = 0xFFFFA500; // orange: stands out from player chat

// "<id> <rest>": the player in slot id (never the console) and the rest of the line.
CNetMachine* ParseTarget(CBaseServer* pServer, const char* pszParameters, std::string& Rest)
{
    if (pszParameters == nullptr)
        return nullptr;
    char* pszEnd = nullptr;
    // strtol skips leading blanks and accepts a sign, so " 7 x" parses as 7. A negative id is
    // refused on the next check.
    const long Id = strtol(pszParameters, &pszEnd, 10);
    // Refuses input with no digits, an id outside the player slots (kConsoleIndex and above), and
    // trailing junk such as "7x". Both "7" alone and "7 text" pass.
    if (pszEnd == pszParameters || Id < 0 || Id >= CNetMachines::kConsoleIndex || (*pszEnd != '\0' && *pszEnd != ' '))
        return nullptr;
    // Only the single space after the id is dropped, so "7  hi" leaves " hi" as the rest.
    Rest = *pszEnd == ' ' ? pszEnd + 1 : "";
    CNetMachine* pClient = pServer->GetMachines().GetMachine(Id);
    // An empty slot or the console machine gives null, which each caller reports with its usage
    // line.
    return pClient != nullptr && !pClient->IsConsole() ? pClient : nullptr;
}

// Logs each line at info level through the registry's current logger, so the reply goes wherever
// that logger points.
void Reply(CCommandHandlers* pCommands, const std::vector<std::string>& Lines)
{
    for (const std::string& Line : Lines)
        pCommands->GetLogger()->Log(LOGTYPE_INFO, Line.c_str());
}
} // namespace

void AddOperatorCommands(CCommandHandlers* pCommands, CBaseServer* pServer, CServerMonitor* pMonitor)
{
    // The "resmon" and "status" handlers ignore their name, parameters and caller, and print the
    // monitor's current table or status.
    pCommands->AddCommandHandler([pCommands, pMonitor](const char*, const char*, CBaseObject*)
                                 { Reply(pCommands, FormatResourceTable(pMonitor->GetResources())); },
                                 "resmon");
    pCommands->AddCommandHandler([pCommands, pMonitor](const char*, const char*, CBaseObject*)
                                 { Reply(pCommands, FormatStatus(pMonitor->GetFigures())); },
                                 "status");
    pCommands->AddCommandHandler(
        [pCommands, pServer](const char*, const char* pszParameters, CBaseObject*)
        {
            std::string Reason;
            CNetMachine* pClient = ParseTarget(pServer, pszParameters, Reason);
            if (pClient == nullptr)
            {
                pCommands->GetLogger()->Log(LOGTYPE_ERROR, "Usage: kick <player id> [reason]");
                return;
            }
            // "kick 7" gives "You were kicked.", while "kick 7 spam" gives "You were kicked:
            // spam".
            const std::string Notice = "You were kicked" + (Reason.empty() ? std::string(".") : ": " + Reason);
            // The notice goes out before the disconnect, so the player is told why while still
            // connected.
            pServer->SendChat(pClient, Notice.c_str(), Notice.size(), kOperatorColour);
            Context::Log("Kicked %s (%d): %s", pClient->GetName().c_str(), pClient->GetIndex(),
                         Reason.empty() ? "no reason given" : Reason.c_str());
            pClient->Disconnect(kDisconnectKicked);
            pCommands->GetLogger()->LogFormatted(LOGTYPE_INFO, "Kicked %s", pClient->GetName().c_str());
        },
        "kick");
    pCommands->AddCommandHandler(
        [pCommands, pServer](const char*, const char* pszParameters, CBaseObject*)
        {
            std::string Text;
            CNetMachine* pClient = ParseTarget(pServer, pszParameters, Text);
            // A message text is required, so "msg 7" and "msg 7 " both get the usage line.
            if (pClient == nullptr || Text.empty())
            {
                pCommands->GetLogger()->Log(LOGTYPE_ERROR, "Usage: msg <player id> <text>");
                return;
            }
            pServer->SendChat(pClient, Text.c_str(), Text.size(), kOperatorColour);
            pCommands->GetLogger()->LogFormatted(LOGTYPE_INFO, "Sent to %s: %s", pClient->GetName().c_str(),
                                                 Text.c_str());
        },
        "msg");
}
