// CGTAServerManager: the namespace "server" as far as it reports the configuration: read-only
// settings, the default stream distances new elements take (read/write), getCVar and setPassword.
// Each receives the manager as its user pointer; without a server (a manager on its own) they fail
// with a script error.
#include <cmath>
#include <string>

#include "Engine/Native.h"
#include "Engine/Reflection.h"
#include "Server/GTAServer.h"

using namespace Tarnwell3D;

namespace
{
// The user pointer is the manager, and the manager may have no server. In that case this raises a
// script error and returns null, and every caller then returns false.
CGTAServer* ServerOf(CNativeState* pState, void* pUser)
{
    CGTAServer* pServer = static_cast<CGTAServerManager*>(pUser)->GetGTAServer();
    if (pServer == nullptr)
        pState->Error("No server is running");
    return pServer;
}

// The overload used is picked by the getter's return type inside FunctionServerSetting. A getter
// returning any other type would not compile there.
void Put(CNativeState* pState, bool bValue)
{
    pState->ReturnBoolean(bValue);
}
void Put(CNativeState* pState, uint16_t Value)
{
    // Both uint16_t ports and eSyncMethod reach scripts as int32_t numbers.
    pState->ReturnNumber(static_cast<int32_t>(Value));
}
void Put(CNativeState* pState, eSyncMethod Value)
{
    pState->ReturnNumber(static_cast<int32_t>(Value));
}
void Put(CNativeState* pState, const std::string& Value)
{
    // The explicit size keeps the whole string, including any zero bytes inside it.
    pState->ReturnString(Value.c_str(), Value.size());
}

// A setting read through a getter of the server.
template <auto Getter> bool FunctionServerSetting(CNativeState* pState, int, void* pUser)
{
    CGTAServer* pServer = ServerOf(pState, pUser);
    if (pServer == nullptr)
        return false;
    // The value is read from the running server at each access, so the property follows whatever
    // the server holds now.
    Put(pState, (pServer->*Getter)());
    return true;
}

bool FunctionServerGetMinClientVersion(CNativeState* pState, int, void* pUser)
{
    CGTAServer* pServer = ServerOf(pState, pUser);
    if (pServer == nullptr)
        return false;
    // The version is three ints. For example, {1, 2, 3} becomes "1.2.3". Three ten-digit parts
    // plus two dots and a terminator come to 33 bytes, which fits in 48.
    const int* pVersion = pServer->GetMinClientVersion();
    char szVersion[48];
    snprintf(szVersion, sizeof(szVersion), "%u.%u.%u", pVersion[0], pVersion[1], pVersion[2]);
    pState->ReturnString(szVersion);
    return true;
}

// The default distances new elements take; a change leaves the elements that exist alone.
template <float CGTAServerManager::tSettings::*Field>
bool FunctionServerGetDistance(CNativeState* pState, int, void* pUser)
{
    // The distance getters read the manager's own settings and skip ServerOf, so they work even
    // without a running server.
    pState->ReturnNumber(static_cast<CGTAServerManager*>(pUser)->GetSettings().*Field);
    return true;
}

template <float CGTAServerManager::tSettings::*Field>
bool FunctionServerSetDistance(CNativeState* pState, int, void* pUser)
{
    float Distance;
    if (!pState->CheckNumber(0, Distance))
        return false;
    // NaN, infinities and negatives are refused, while 0 is allowed. For example, -1 returns the
    // result of Error and leaves the settings unchanged.
    if (!std::isfinite(Distance) || Distance < 0)
        return pState->Error("A stream distance must be a finite number of at least 0");
    auto* pManager = static_cast<CGTAServerManager*>(pUser);
    // The settings are copied, one field is changed, and the whole struct is written back. This
    // way the other distances keep their values.
    CGTAServerManager::tSettings Settings = pManager->GetSettings();
    Settings.*Field = Distance;
    pManager->SetSettings(Settings);
    return true;
}

bool FunctionServerGetCVar(CNativeState* pState, int, void* pUser)
{
    const char* pszName = pState->CheckString(0);
    // The server is looked up only when the argument is a string. Otherwise false is returned
    // without a second error from ServerOf.
    CGTAServer* pServer = pszName != nullptr ? ServerOf(pState, pUser) : nullptr;
    if (pServer == nullptr)
        return false;
    // The lookup ignores case, as the cvar store keys by the lower-cased name. An unknown name
    // gives the script null, not an empty string.
    const char* pszValue = pServer->GetCVars().Get(pszName);
    if (pszValue == nullptr)
        pState->ReturnNull();
    else
        pState->ReturnString(pszValue);
    return true;
}

bool FunctionServerSetPassword(CNativeState* pState, int, void* pUser)
{
    const char* pszPassword = pState->CheckString(0);
    CGTAServer* pServer = pszPassword != nullptr ? ServerOf(pState, pUser) : nullptr;
    if (pServer == nullptr)
        return false;
    pServer->SetPassword(pszPassword);
    // After the password is handed on, the script always gets true.
    pState->ReturnBoolean(true);
    return true;
}

using S = CGTAServer;
using D = CGTAServerManager::tSettings;
} // namespace

void CGTAServerManager::RegisterServerNamespace(ReflectedNamespace* pServer)
{
    // Properties registered with only a getter are read-only to scripts. Only the four stream
    // distances below also get a setter.
    pServer->AddProperty(this, "rcon", ARGUMENT_BOOLEAN, FunctionServerSetting<&S::IsRCon>);
    pServer->AddProperty(this, "rconPort", ARGUMENT_INTEGER, FunctionServerSetting<&S::GetRConPort>);
    pServer->AddProperty(this, "listed", ARGUMENT_BOOLEAN, FunctionServerSetting<&S::IsServerBrowser>);
    pServer->AddProperty(this, "httpServer", ARGUMENT_BOOLEAN, FunctionServerSetting<&S::IsHttpServer>);
    pServer->AddProperty(this, "httpPort", ARGUMENT_INTEGER, FunctionServerSetting<&S::GetHttpPort>);
    pServer->AddProperty(this, "httpURL", ARGUMENT_STRING, FunctionServerSetting<&S::GetHttpURL>);
    pServer->AddProperty(this, "minClientVersion", ARGUMENT_STRING, FunctionServerGetMinClientVersion);
    pServer->AddProperty(this, "syncInterval", ARGUMENT_INTEGER, FunctionServerSetting<&S::GetSyncInterval>);
    pServer->AddProperty(this, "syncMethod", ARGUMENT_INTEGER, FunctionServerSetting<&S::GetSyncMethod>);
    pServer->AddProperty(this, "duplicateNames", ARGUMENT_BOOLEAN, FunctionServerSetting<&S::AllowsDuplicateNames>);
    pServer->AddProperty(this, "logPath", ARGUMENT_STRING, FunctionServerSetting<&S::GetLogPath>);
    pServer->AddProperty(this, "syncLocalEntities", ARGUMENT_BOOLEAN, FunctionServerSetting<&S::SyncsLocalEntities>);
    pServer->AddProperty(this, "bindIP", ARGUMENT_STRING, FunctionServerSetting<&S::GetBindIP>);
    pServer->AddProperty(this, "streamInDistance", ARGUMENT_FLOAT, FunctionServerGetDistance<&D::m_StreamInDistance>,
                         FunctionServerSetDistance<&D::m_StreamInDistance>);
    pServer->AddProperty(this, "streamOutDistance", ARGUMENT_FLOAT, FunctionServerGetDistance<&D::m_StreamOutDistance>,
                         FunctionServerSetDistance<&D::m_StreamOutDistance>);
    pServer->AddProperty(this, "pickupStreamInDistance", ARGUMENT_FLOAT,
                         FunctionServerGetDistance<&D::m_PickupStreamInDistance>,
                         FunctionServerSetDistance<&D::m_PickupStreamInDistance>);
    pServer->AddProperty(this, "pickupStreamOutDistance", ARGUMENT_FLOAT,
                         FunctionServerGetDistance<&D::m_PickupStreamOutDistance>,
                         FunctionServerSetDistance<&D::m_PickupStreamOutDistance>);
    pServer->RegisterFunction("getCVar", "s", FunctionServerGetCVar, this);
    pServer->RegisterFunction("setPassword", "s", FunctionServerSetPassword, this);
}
