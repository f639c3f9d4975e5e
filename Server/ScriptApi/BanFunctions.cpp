// Script functions and console commands over the ban list.
#include "Server/ScriptApi/BanFunctions.h"

#include <cinttypes>
#include <cstdlib>
#include <string>

#include "Engine/Native.h"
#include "Engine/OS.h"
#include "Engine/Reflection.h"
#include "Scripting/CommandHandlers.h"
#include "Server/Services/BanList.h"

using namespace Tarnwell3D;

namespace
{
// pUser is the ban list given to RegisterBanFunctions for each function.
CBanList* Bans(void* pUser)
{
    return static_cast<CBanList*>(pUser);
}

// banIP(address [, milliseconds]): without a duration, or with 0, the ban has no end.
bool FunctionBanIP(CNativeState* pState, int, void* pUser)
{
    const char* pszAddress = pState->CheckString(0);
    int64_t Duration = 0;
    // The duration is read only when a second argument exists, so banIP(address) keeps 0, a ban
    // with no end.
    if (pszAddress == nullptr || (pState->GetArgumentCount() > 1 && !pState->CheckNumber(1, Duration)))
        return false;
    // Refused before the cast to uint64_t, where -1 would become an enormous duration.
    if (Duration < 0)
        return pState->Error("The ban duration must not be negative");
    Bans(pUser)->Ban(pszAddress, static_cast<uint64_t>(Duration), OS::GetTicks());
    return true;
}

bool FunctionUnbanIP(CNativeState* pState, int, void* pUser)
{
    const char* pszAddress = pState->CheckString(0);
    if (pszAddress == nullptr)
        return false;
    pState->ReturnBoolean(Bans(pUser)->Unban(pszAddress));
    return true;
}

bool FunctionUnbanAllIPs(CNativeState*, int, void* pUser)
{
    Bans(pUser)->UnbanAll();
    return true;
}

bool FunctionIsIPBanned(CNativeState* pState, int, void* pUser)
{
    const char* pszAddress = pState->CheckString(0);
    if (pszAddress == nullptr)
        return false;
    pState->ReturnBoolean(Bans(pUser)->IsBanned(pszAddress));
    return true;
}

// "address [milliseconds]" split at the first space; false when the address is missing or the
// duration is not a plain number.
bool ParseBanParameters(const char* pszParameters, std::string& Address, uint64_t& Duration)
{
    // Null parameters are treated as empty text, which fails as a missing address.
    const std::string Text = pszParameters != nullptr ? pszParameters : "";
    const size_t Space = Text.find(' ');
    // With no space, npos makes the whole text the address and the ban endless.
    Address = Text.substr(0, Space);
    Duration = 0;
    if (Address.empty())
        return false;
    if (Space == std::string::npos)
        return true;
    const std::string Number = Text.substr(Space + 1);
    // Digits only, at most 19 of them: any 19-digit number fits in uint64_t, so strtoull cannot
    // overflow. A trailing space (empty Number), a sign or "60 ms" fails.
    if (Number.empty() || Number.find_first_not_of("0123456789") != std::string::npos || Number.size() > 19)
        return false;
    Duration = std::strtoull(Number.c_str(), nullptr, 10);
    return true;
}
} // namespace

void RegisterBanFunctions(ReflectedNamespace* pServerNamespace, CBanList* pBans)
{
    // Each function gets pBans as its user pointer, so the list must outlive the namespace's use
    // of them.
    pServerNamespace->RegisterFunction("banIP", "s|i", FunctionBanIP, pBans);
    pServerNamespace->RegisterFunction("unbanIP", "s", FunctionUnbanIP, pBans);
    pServerNamespace->RegisterFunction("unbanAllIPs", "", FunctionUnbanAllIPs, pBans);
    pServerNamespace->RegisterFunction("isIPBanned", "s", FunctionIsIPBanned, pBans);
}

void AddBanCommands(CCommandHandlers* pCommands, CBanList* pBans)
{
    // The lambdas capture the command handlers and the ban list by pointer; both must outlive the
    // commands.
    pCommands->AddCommandHandler(
        [pCommands, pBans](const char*, const char* pszParameters, CBaseObject*)
        {
            std::string Address;
            uint64_t Duration = 0;
            if (!ParseBanParameters(pszParameters, Address, Duration))
            {
                pCommands->GetLogger()->Log(LOGTYPE_ERROR, "Usage: ban <address> [milliseconds]");
                return;
            }
            pBans->Ban(Address.c_str(), Duration, OS::GetTicks());
            // 0 means a ban with no end, so the duration is logged only when one was given.
            if (Duration == 0)
                pCommands->GetLogger()->LogFormatted(LOGTYPE_INFO, "Banned %s", Address.c_str());
            else
                pCommands->GetLogger()->LogFormatted(LOGTYPE_INFO, "Banned %s for %" PRIu64 " ms", Address.c_str(),
                                                     Duration);
        },
        "ban");
    pCommands->AddCommandHandler(
        [pCommands, pBans](const char*, const char* pszParameters, CBaseObject*)
        {
            // The whole parameter text is the address, unsplit, so "unban a b" looks up "a b".
            const std::string Address = pszParameters != nullptr ? pszParameters : "";
            // A blank address prints usage; otherwise Unban's result decides between the info line
            // and the warning.
            if (Address.empty())
                pCommands->GetLogger()->Log(LOGTYPE_ERROR, "Usage: unban <address>");
            else if (pBans->Unban(Address.c_str()))
                pCommands->GetLogger()->LogFormatted(LOGTYPE_INFO, "Unbanned %s", Address.c_str());
            else
                pCommands->GetLogger()->LogFormatted(LOGTYPE_WARN, "%s is not banned", Address.c_str());
        },
        "unban");
}
