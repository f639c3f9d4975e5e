// The script namespace "server", assembled in one place: the configuration as read-only
// properties, the name and game mode, the rules a server browser shows, the default stream
// distances new elements take, getCVar, setPassword, the ban list and shutdown. Every function
// receives the game server as its user pointer; main thread only.
#include "Server/ScriptApi/ServerNamespace.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "Engine/Native.h"
#include "Engine/Reflection.h"
#include "Server/ScriptApi/BanFunctions.h"
#include "Server/App/GTAServer.h"
#include "Server/ScriptApi/Marshalling.h"

using namespace Tarnwell3D;

namespace
{
// Every native in this file is registered with the CGTAServer as its user pointer, and this cast
// relies on that.
CGTAServer* Server(void* pUser)
{
    return static_cast<CGTAServer*>(pUser);
}

using ScriptMarshalling::Put;

// A setting of server.xml or the command line.
template <auto Field> bool FunctionServerSetting(CNativeState* pState, int, void* pUser)
{
    // The Put overload is chosen by the field's type: a bool field returns a boolean, a
    // std::string a string, an arithmetic field a number.
    Put(pState, Server(pUser)->GetSettings().*Field);
    return true;
}

// A text the server keeps and scripts may change.
template <const std::string& (CBaseServer::*Get)() const>
bool FunctionServerGetText(CNativeState* pState, int, void* pUser)
{
    // Calls the server getter named by the template argument and returns its text.
    Put(pState, (Server(pUser)->*Get)());
    return true;
}

// Formats the three version numbers as "a.b.c". At most three 10-digit numbers plus two dots and
// the terminator need 33 bytes, which fits in 48.
bool FunctionServerGetMinClientVersion(CNativeState* pState, int, void* pUser)
{
    const int* pVersion = Server(pUser)->GetSettings().m_MinClientVersion;
    char szVersion[48];
    snprintf(szVersion, sizeof(szVersion), "%u.%u.%u", pVersion[0], pVersion[1], pVersion[2]);
    pState->ReturnString(szVersion);
    return true;
}

// server.name and server.gameMode: the texts are cut and sent to every peer by the server.
template <void (CBaseServer::*Set)(const char*, size_t)>
bool FunctionServerSetText(CNativeState* pState, int, void* pUser)
{
    // The explicit length is passed on, so the setter receives exactly the script's text rather
    // than stopping at the first zero byte.
    size_t Length = 0;
    const char* pszText = pState->CheckString(0, &Length);
    if (pszText == nullptr)
        return false;
    (Server(pUser)->*Set)(pszText, Length);
    return true;
}

// The default distances new elements take; a change leaves the elements that exist alone.
template <float CGTAServerManager::tSettings::*Field>
bool FunctionServerGetDistance(CNativeState* pState, int, void* pUser)
{
    // These distances live in the element manager's settings, not in the server configuration that
    // FunctionServerSetting reads.
    pState->ReturnNumber(Server(pUser)->GetElements().GetSettings().*Field);
    return true;
}

// Copies the whole settings struct, changes one field and writes it back, so the other distances
// keep their values. A value of -1 or NaN is rejected with an error; 0 is accepted.
template <float CGTAServerManager::tSettings::*Field>
bool FunctionServerSetDistance(CNativeState* pState, int, void* pUser)
{
    float Distance{};
    if (!pState->CheckNumber(0, Distance))
        return false;
    if (!std::isfinite(Distance) || Distance < 0)
        return pState->Error("A stream distance must be a finite number of at least 0");
    CGTAServerManager& Elements = Server(pUser)->GetElements();
    CGTAServerManager::tSettings Settings = Elements.GetSettings();
    Settings.*Field = Distance;
    Elements.SetSettings(Settings);
    return true;
}

// An unknown name returns null instead of raising an error.
bool FunctionServerGetCVar(CNativeState* pState, int, void* pUser)
{
    const char* pszName = pState->CheckString(0);
    if (pszName == nullptr)
        return false;
    const char* pszValue = Server(pUser)->GetCVars().Get(pszName);
    if (pszValue == nullptr)
        pState->ReturnNull();
    else
        pState->ReturnString(pszValue);
    return true;
}

bool FunctionServerSetPassword(CNativeState* pState, int, void* pUser)
{
    const char* pszPassword = pState->CheckString(0);
    if (pszPassword == nullptr)
        return false;
    // The password is passed as given, and the script always gets true back.
    Server(pUser)->SetPassword(pszPassword);
    pState->ReturnBoolean(true);
    return true;
}

// The value is read only after the name checked out, and both are needed before SetRule runs.
bool FunctionServerSetRule(CNativeState* pState, int, void* pUser)
{
    const char* pszName = pState->CheckString(0);
    const char* pszValue = pszName != nullptr ? pState->CheckString(1) : nullptr;
    if (pszValue == nullptr)
        return false;
    Server(pUser)->SetRule(pszName, pszValue);
    return true;
}

// The name is compared exactly: "version" is not the rule "Version".
bool FunctionServerGetRule(CNativeState* pState, int, void* pUser)
{
    const char* pszName = pState->CheckString(0);
    if (pszName == nullptr)
        return false;
    // A linear search where the first rule with that exact name wins. If none matches, null is
    // returned.
    for (const CBaseServer::tRule& Rule : Server(pUser)->GetRules())
    {
        if (Rule.m_Name == pszName)
        {
            pState->ReturnString(Rule.m_Value.c_str(), Rule.m_Value.size());
            return true;
        }
    }
    pState->ReturnNull();
    return true;
}

// Stops the server as "quit" does: the main loop ends at its next check.
bool FunctionServerShutdown(CNativeState*, int, void* pUser)
{
    // Only the stop request is made here; the native returns without a value while the server is
    // still running.
    Context::Log("Script requested server shutdown!");
    Server(pUser)->RequestStop();
    return true;
}

using S = tServerSettings;
using D = CGTAServerManager::tSettings;
} // namespace

// Properties registered without a setter, such as port or bindIP, are read-only to scripts. Only
// name, gameMode and the four distances can be written.
void RegisterServerNamespace(ReflectedNamespace* pServer, CGTAServer& Server)
{
    CGTAServer* pUser = &Server;
    pServer->AddProperty(pUser, "name", ARGUMENT_STRING, FunctionServerGetText<&CBaseServer::GetServerName>,
                         FunctionServerSetText<&CBaseServer::SetServerName>);
    pServer->AddProperty(pUser, "gameMode", ARGUMENT_STRING, FunctionServerGetText<&CBaseServer::GetGameMode>,
                         FunctionServerSetText<&CBaseServer::SetGameMode>);
    pServer->AddProperty(pUser, "game", ARGUMENT_INTEGER, FunctionServerSetting<&S::m_GameId>);
    pServer->AddProperty(pUser, "port", ARGUMENT_INTEGER, FunctionServerSetting<&S::m_Port>);
    // maxClients is exposed as a long integer, unlike the other numeric settings.
    pServer->AddProperty(pUser, "maxClients", ARGUMENT_LONGINTEGER, FunctionServerSetting<&S::m_MaxPlayers>);
    pServer->AddProperty(pUser, "rcon", ARGUMENT_BOOLEAN, FunctionServerSetting<&S::m_bRCon>);
    pServer->AddProperty(pUser, "rconPort", ARGUMENT_INTEGER, FunctionServerSetting<&S::m_RConPort>);
    pServer->AddProperty(pUser, "listed", ARGUMENT_BOOLEAN, FunctionServerSetting<&S::m_bServerBrowser>);
    pServer->AddProperty(pUser, "httpServer", ARGUMENT_BOOLEAN, FunctionServerSetting<&S::m_bHttpServer>);
    pServer->AddProperty(pUser, "httpPort", ARGUMENT_INTEGER, FunctionServerSetting<&S::m_HttpPort>);
    pServer->AddProperty(pUser, "httpURL", ARGUMENT_STRING, FunctionServerSetting<&S::m_HttpURL>);
    pServer->AddProperty(pUser, "minClientVersion", ARGUMENT_STRING, FunctionServerGetMinClientVersion);
    pServer->AddProperty(pUser, "syncInterval", ARGUMENT_INTEGER, FunctionServerSetting<&S::m_SyncInterval>);
    pServer->AddProperty(pUser, "syncMethod", ARGUMENT_INTEGER, FunctionServerSetting<&S::m_SyncMethod>);
    pServer->AddProperty(pUser, "duplicateNames", ARGUMENT_BOOLEAN, FunctionServerSetting<&S::m_bDuplicateNames>);
    pServer->AddProperty(pUser, "logPath", ARGUMENT_STRING, FunctionServerSetting<&S::m_LogPath>);
    pServer->AddProperty(pUser, "syncLocalEntities", ARGUMENT_BOOLEAN, FunctionServerSetting<&S::m_bSyncLocalEntities>);
    pServer->AddProperty(pUser, "bindIP", ARGUMENT_STRING, FunctionServerSetting<&S::m_BindIP>);
    pServer->AddProperty(pUser, "streamInDistance", ARGUMENT_FLOAT, FunctionServerGetDistance<&D::m_StreamInDistance>,
                         FunctionServerSetDistance<&D::m_StreamInDistance>);
    pServer->AddProperty(pUser, "streamOutDistance", ARGUMENT_FLOAT, FunctionServerGetDistance<&D::m_StreamOutDistance>,
                         FunctionServerSetDistance<&D::m_StreamOutDistance>);
    pServer->AddProperty(pUser, "pickupStreamInDistance", ARGUMENT_FLOAT,
                         FunctionServerGetDistance<&D::m_PickupStreamInDistance>,
                         FunctionServerSetDistance<&D::m_PickupStreamInDistance>);
    pServer->AddProperty(pUser, "pickupStreamOutDistance", ARGUMENT_FLOAT,
                         FunctionServerGetDistance<&D::m_PickupStreamOutDistance>,
                         FunctionServerSetDistance<&D::m_PickupStreamOutDistance>);
    pServer->RegisterFunction("getCVar", "s", FunctionServerGetCVar, pUser);
    pServer->RegisterFunction("setPassword", "s", FunctionServerSetPassword, pUser);
    pServer->RegisterFunction("setRule", "ss", FunctionServerSetRule, pUser);
    pServer->RegisterFunction("getRule", "s", FunctionServerGetRule, pUser);
    pServer->RegisterFunction("shutdown", "", FunctionServerShutdown, pUser);
    // The ban functions are added to this same namespace with the ban list as their user pointer,
    // not the server.
    RegisterBanFunctions(pServer, &Server.GetBanList());
}
