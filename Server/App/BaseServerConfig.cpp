// CBaseServer: reading the general settings of server.xml.
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "Engine/FileSystem.h"
#include "Engine/Stream.h"
#include "Server/App/BaseServer.h"
#include "Server/App/CommandLineOptions.h"
#include "Server/App/ServerConfiguration.h"

using namespace Tarnwell3D;

namespace
{
// A host name with an optional port; the announcer connects to "ws://<this>/".
constexpr const char* kDefaultServerListingURL = "listing.brindle-server.net";
constexpr const char* kDefaultTimestampFormat = "%d/%m/%Y - %X";
// Upper bound enforced by SetMaxPlayers for both server.xml and the command line.
constexpr int32_t kMaxPlayersLimit = 127;
// Inclusive bounds that ReadStreaming applies to streaminterval.
constexpr long kMinStreamInterval = 500;
constexpr long kMaxStreamInterval = 5000;
// Names and addresses travel in fixed 64-byte fields (queries, the listing, the transport).
constexpr size_t kMaxShortText = 63;

// A script limit: 0 (none) or a positive number of units; a negative one is warned about.
uint32_t ReadScriptLimit(const CServerConfiguration& Config, const char* pszName, uint32_t Default,
                         const char* pszUnits)
{
    // The default is passed to the reader as int32. A negative value such as -5 logs a warning and
    // falls back to the default, while 0 is kept and means no limit.
    const int32_t Value = Config.GetInt32Value(pszName, static_cast<int32_t>(Default));
    if (Value >= 0)
        return static_cast<uint32_t>(Value);
    Context::LogWarn("%s must be 0 (no limit) or a number of %s; using %u", pszName, pszUnits, Default);
    return Default;
}

std::string ReadShortText(const CServerConfiguration& Config, const char* pszName, const char* pszDefault)
{
    // Longer values are cut to their first 63 characters, so a 70-character servername keeps 63.
    return Config.GetStringValue(pszName, pszDefault).substr(0, kMaxShortText);
}

// The index of the text among the names, compared without regard to case, or -1.
int FindName(const char* pszText, const char* const* ppszNames, int Count)
{
    // Linear scan in which the first case-insensitive match wins, so "REPLAY" among
    // {"none","interval","replay"} gives 2.
    for (int i = 0; i < Count; ++i)
    {
        if (strcasecmp(pszText, ppszNames[i]) == 0)
            return i;
    }
    return -1;
}

// A 16-bit setting (server.xml key or command-line option) named by its key; a value that is no
// number from 0 to 65535 fails start-up by name instead of being cut to its low 16 bits.
bool SetUInt16Setting(const char* pszName, const char* pszText, uint16_t* pValue)
{
    if (ParsePortNumber(pszText, pValue))
        return true;
    Context::LogError("The %s must be a number from 0 to 65535, not \"%s\"!", pszName, pszText);
    return false;
}

bool ReadUInt16Setting(const CServerConfiguration& Config, const char* pszName, uint16_t Default, uint16_t* pValue)
{
    // An absent key takes the default and succeeds. A present key, even with empty text, must
    // parse, or start-up fails.
    const char* pszText = Config.GetText(pszName);
    if (pszText == nullptr)
    {
        *pValue = Default;
        return true;
    }
    return SetUInt16Setting(pszName, pszText, pValue);
}

// The entries of a container: its first child named pszFirst, then every later child element.
template <typename TVisit> void ForEachEntry(const CElementChunk* pContainer, const char* pszFirst, TVisit Visit)
{
    // A null container visits nothing. After the first child named pszFirst, NextSiblingElement()
    // is called without a name, so every later sibling element is visited whatever its name.
    if (pContainer == nullptr)
        return;
    for (const CElementChunk* pEntry = pContainer->FirstChildElement(pszFirst); pEntry != nullptr;
         pEntry = pEntry->NextSiblingElement())
        Visit(pEntry);
}
} // namespace

// Log settings are read first so that later errors reach the file log. A failure in network or
// sync settings returns before anything else is read. Of the later readers only ReadStreaming can
// fail.
bool CBaseServer::ParseConfig(const CServerConfiguration& Config)
{
    ReadLogSettings(Config);
    if (!ReadNetworkSettings(Config) || !ReadSyncSettings(Config))
        return false;

    m_Settings.m_bDuplicateNames = Config.GetBoolValue("duplicatenames", false);
    const int32_t ChatRate = Config.GetInt32Value("chatrate", kDefaultChatRate);
    // chatrate must lie in 0..kMaxChatRate inclusive; a value outside fails start-up instead of
    // being clamped.
    if (ChatRate < 0 || ChatRate > kMaxChatRate)
    {
        Context::LogError("The chatrate must be between 0 and %d!", kMaxChatRate);
        return false;
    }
    m_Settings.m_ChatRate = static_cast<unsigned>(ChatRate);
    m_ChatAllowance.SetRate(m_Settings.m_ChatRate, m_Settings.m_ChatRate * 2);
    m_Settings.m_bMultithreaded = Config.GetBoolValue("multithreaded", false);
    m_Settings.m_MetricsToken = Config.GetStringValue("metricstoken", "");
    m_Settings.m_bResourceWatch = Config.GetBoolValue("resourcewatch", false);
    // sscanf fills only the fields it matches, so "1.2" sets the first two numbers and leaves the
    // other two as they were.
    if (const char* pszVersion = Config.GetText("minclientversion"))
        sscanf(pszVersion, "%d.%d.%d.%d", &m_Settings.m_MinClientVersion[0], &m_Settings.m_MinClientVersion[1],
               &m_Settings.m_MinClientVersion[2], &m_Settings.m_MinClientVersion[3]);

    m_Scripting.GetBudget().SetTimeout(
        ReadScriptLimit(Config, "scripttimeout", CScriptBudget::kDefaultTimeoutMs, "milliseconds"));
    m_Scripting.GetMemoryBudget().SetLimitMegabytes(
        ReadScriptLimit(Config, "scriptmemory", CScriptMemory::kDefaultLimitMegabytes, "megabytes"));
    // Database settings come from the whole root element, and the process event is handed over
    // with them.
    m_ResourceMgr.GetDatabases().Configure(ReadDatabaseSettings(Config.GetRoot()), m_Events.m_pProcess);

    // A present password element sets the password even when its text is empty. Only an absent
    // element resets it, unlike SetPassword, which also resets on empty text.
    if (const char* pszPassword = Config.GetText("password"))
        m_Password.SetPassword(pszPassword);
    else
        m_Password.Reset();

    ReadModules(Config);
    ReadResources(Config);
    ReadNamedPairs(Config);
    ReadGame(Config);
    return ReadStreaming(Config);
}

// A null or empty text clears the password.
void CBaseServer::SetPassword(const char* pszPassword)
{
    if (pszPassword != nullptr && pszPassword[0] != '\0')
        m_Password.SetPassword(pszPassword);
    else
        m_Password.Reset();
}

void CBaseServer::ReadLogSettings(const CServerConfiguration& Config)
{
    const std::string Folder = Config.GetStringValue("logpath", "");
    m_Settings.m_LogPath = Folder;
    CFileLog& Log = m_pContext->GetFileLog();
    // The timestamp format is applied even when no log folder is set.
    Log.SetTimestampFormat(Config.GetStringValue("logtimestamp", kDefaultTimestampFormat).c_str());
    if (Folder.empty())
        return;

    // The whole path is kept: cutting it would write the log somewhere nobody asked for.
    const std::string Path = Folder + "/ServerLog.log";
    CFileSystem& Files = m_pContext->GetFileSystem();
    // An existing log is opened first, and the file is created only when opening fails. The seek
    // to the end makes new lines append instead of overwriting.
    Strong<Stream> pFile = Strong<Stream>::Adopt(Files.Open(Path.c_str(), true));
    if (pFile.Get() == nullptr)
        pFile = Strong<Stream>::Adopt(Files.Create(Path.c_str()));
    if (pFile.Get() == nullptr || !pFile->Seek(0, SEEK_END))
    {
        Context::LogWarn("Unable to open or create the log file \"%s\", logging to the console only!", Path.c_str());
        return;
    }
    Log.StartLogging(pFile.Get());
}

bool CBaseServer::ReadNetworkSettings(const CServerConfiguration& Config)
{
    m_Settings.m_BindIP = ReadShortText(Config, "bindip", "");
    m_ServerName = ReadShortText(Config, "servername", "");
    m_GameMode = ReadShortText(Config, "gamemode", "");
    m_Settings.m_ServerListingURL = ReadShortText(Config, "serverlistingurl", kDefaultServerListingURL);
    m_Settings.m_bServerBrowser = Config.GetBoolValue("serverbrowser", false);

    // The player limit defaults to 32, and an out-of-range value fails start-up.
    if (!SetMaxPlayers(Config.GetInt32Value("maxplayers", 32)))
        return false;

    // port and httpport both default to 22000, and rconport defaults to 23000.
    if (!ReadUInt16Setting(Config, "port", 22000, &m_Settings.m_Port) ||
        !ReadUInt16Setting(Config, "httpport", 22000, &m_Settings.m_HttpPort))
        return false;
    m_Settings.m_HttpURL = Config.GetStringValue("httpurl", "");
    if (!ReadUInt16Setting(Config, "rconport", 23000, &m_Settings.m_RConPort))
        return false;
    m_Settings.m_bHttpServer = Config.GetBoolValue("httpserver", true);
    m_Settings.m_bRCon = Config.GetBoolValue("rcon", false);

    // The check fails only when rcon is on and its port equals the HTTP port. With the defaults of
    // 23000 and 22000 it passes.
    if (!CheckRConPort())
        return false;
    if (!m_Settings.m_bRCon)
        return true;
    if (const CElementChunk* pPassword = Config.GetElement("rconpassword"))
        m_Settings.m_RConPassword.SetPassword(pPassword->GetText()); // an empty text clears it
    return true;
}

// 0 and any negative value are rejected, as is anything above 127, each with its own message. So
// 128 fails while 1..127 is stored.
bool CBaseServer::SetMaxPlayers(int32_t MaxPlayers)
{
    if (MaxPlayers == 0)
    {
        Context::LogError("The max players should at least be 1!");
        return false;
    }
    if (MaxPlayers > kMaxPlayersLimit || MaxPlayers < 0)
    {
        Context::LogError("The max players should not be set to anything more than 127!");
        return false;
    }
    m_Settings.m_MaxPlayers = MaxPlayers;
    return true;
}

bool CBaseServer::CheckRConPort() const
{
    if (m_Settings.m_bRCon && m_Settings.m_RConPort == m_Settings.m_HttpPort)
    {
        Context::LogError("The rconport and httpport cannot match!");
        return false;
    }
    return true;
}

// Command-line values override those read from server.xml, so this must run after ParseConfig.
// Ports are stored before the rcon check, so the check sees the final pair.
bool CBaseServer::ApplyCommandLine(const CCommandLineOptions& Options)
{
    // A limit beyond 127 would pass admission's count but not the clients' 16-bit field, and a
    // port beyond 16 bits would listen where nobody asked: the file's checks apply here too.
    if (Options.m_Port.m_bPresent && !SetUInt16Setting("port", Options.m_Port.m_Value.c_str(), &m_Settings.m_Port))
        return false;
    if (Options.m_HttpPort.m_bPresent &&
        !SetUInt16Setting("httpport", Options.m_HttpPort.m_Value.c_str(), &m_Settings.m_HttpPort))
        return false;
    if (Options.m_RConPort.m_bPresent &&
        !SetUInt16Setting("rconport", Options.m_RConPort.m_Value.c_str(), &m_Settings.m_RConPort))
        return false;
    // The port clash is checked again only when a port was given here; it uses the rcon switch as
    // server.xml set it.
    if ((Options.m_HttpPort.m_bPresent || Options.m_RConPort.m_bPresent) && !CheckRConPort())
        return false;
    if (Options.m_MaxPlayers.m_bPresent && !SetMaxPlayers(ParseInt32Text(Options.m_MaxPlayers.m_Value.c_str())))
        return false;
    if (Options.m_BindIP.m_bPresent)
        m_Settings.m_BindIP = Options.m_BindIP.m_Value;
    if (Options.m_Multithreaded.m_bPresent)
        m_Settings.m_bMultithreaded = Options.m_Multithreaded.m_Value;
    return true;
}

bool CBaseServer::ReadSyncSettings(const CServerConfiguration& Config)
{
    // syncinterval defaults to 30 and must fit 16 bits.
    if (!ReadUInt16Setting(Config, "syncinterval", 30, &m_Settings.m_SyncInterval))
        return false;

    static const char* const kMethods[] = {"none", "interval", "replay"};
    const std::string Method = Config.GetStringValue("syncmethod", "interval");
    const int MethodIndex = FindName(Method.c_str(), kMethods, 3);
    if (MethodIndex < 0)
        Context::LogError("Invalid syncmethod specified, using interval!");
    // The array index is cast straight to the enum, so the order of kMethods is the order that
    // cast relies on. An unknown name logs an error but does not fail start-up.
    m_Settings.m_SyncMethod = MethodIndex < 0 ? SYNC_METHOD_INTERVAL : static_cast<eSyncMethod>(MethodIndex);

    static const char* const kPriorities[] = {"immediate", "high", "medium", "low"};
    const std::string Priority = Config.GetStringValue("syncpacketpriority", "low");
    const int PriorityIndex = FindName(Priority.c_str(), kPriorities, 4);
    if (PriorityIndex < 0)
        Context::LogError("Invalid syncpriority specified, using low!");
    // The same index-to-enum cast applies to kPriorities. For example "medium" gives 2, and an
    // unknown name falls back to low.
    m_Settings.m_SyncPriority = PriorityIndex < 0 ? PACKETPRIORITY_LOW : static_cast<ePacketPriority>(PriorityIndex);

    m_Settings.m_bSyncDistanceBands = Config.GetBoolValue("syncdistancebands", true);
    if (!ReadUInt16Setting(Config, "clientqueuelimit", 8192, &m_Settings.m_ClientQueueLimitKiB))
        return false;

    // Flags are reset and then ORed, so turning both options on gives reliable|unsequenced.
    m_Settings.m_SyncFlags = PACKETFLAG_NONE;
    if (Config.GetBoolValue("syncpacketreliable", false))
        m_Settings.m_SyncFlags = m_Settings.m_SyncFlags | PACKETFLAG_RELIABLE;
    if (Config.GetBoolValue("syncpacketunsequenced", false))
        m_Settings.m_SyncFlags = m_Settings.m_SyncFlags | PACKETFLAG_UNSEQUENCED;
    return true;
}

void CBaseServer::ReadModules(const CServerConfiguration& Config)
{
    const CElementChunk* pModules = Config.GetElement("modules");
    if (pModules == nullptr)
        return;
    Context::Log("Loading modules...");
    int Seen = 0;
    int Loaded = 0;
    // A module without src counts as seen but not loaded. For example, three entries with one
    // missing src and one load failure log "1/3 Modules loaded, 2 failed" at warning level.
    ForEachEntry(pModules, "module",
                 [&](const CElementChunk* pModule)
                 {
                     ++Seen;
                     const char* pszSource = pModule->Attribute("src");
                     if (pszSource == nullptr)
                         Context::LogError("Error loading module: attribute src not defined!");
                     else if (m_ResourceMgr.GetModules().Load(pszSource))
                     {
                         ++Loaded;
                         Context::Log("Loaded module %s", pszSource);
                     }
                     else
                         Context::LogError("Error loading module %s!", pszSource);
                 });
    const int Failed = Seen - Loaded;
    Context::LogMessage(Failed == 0 ? LOGTYPE_INFO : LOGTYPE_WARN, "%i/%i Modules loaded, %i failed", Loaded, Seen,
                        Failed);
}

void CBaseServer::ReadResources(const CServerConfiguration& Config)
{
    // Entries without src are skipped. Resources are queued in file order, and a resource is
    // marked privileged only when the attribute is present and true.
    ForEachEntry(Config.GetElement("resources"), "resource",
                 [this](const CElementChunk* pResource)
                 {
                     const char* pszSource = pResource->Attribute("src");
                     if (pszSource == nullptr)
                         return;
                     m_ResourcesToStart.push_back(pszSource);
                     bool bPrivileged = false;
                     if (pResource->GetBoolAttribute("privileged", &bPrivileged) && bPrivileged)
                         m_ResourceMgr.AddPrivilegedName(pszSource);
                 });
}

void CBaseServer::ReadNamedPairs(const CServerConfiguration& Config)
{
    // Unlike ForEachEntry, both loops step by name, so each visits only cvar or only rule
    // elements. The two name and value pointers are reused for every pair.
    const CElementChunk* pRoot = Config.GetRoot();
    const char* pszName = nullptr;
    const char* pszValue = nullptr;
    for (const CElementChunk* pCVar = pRoot->FirstChildElement("cvar"); pCVar != nullptr;
         pCVar = pCVar->NextSiblingElement("cvar"))
    {
        if (ReadAttributePair(pCVar, "CVar", "name", "value", &pszName, &pszValue))
            m_CVars.Set(pszName, pszValue);
    }
    for (const CElementChunk* pRule = pRoot->FirstChildElement("rule"); pRule != nullptr;
         pRule = pRule->NextSiblingElement("rule"))
    {
        if (ReadAttributePair(pRule, "Rule", "name", "value", &pszName, &pszValue))
            SetRule(pszName, pszValue);
    }
}

void CBaseServer::ReadGame(const CServerConfiguration& Config)
{
    // The game name read here selects the id. The allowed-games list is replaced by that single id
    // rather than appended to.
    m_Settings.m_GameName = Config.GetStringValue("game", "gta:iii");
    m_Settings.m_GameId = m_Games.GetGameId(m_Settings.m_GameName.c_str());
    m_Settings.m_AllowedGames.assign(1, m_Settings.m_GameId);
}

bool CBaseServer::ReadStreaming(const CServerConfiguration& Config)
{
    m_Settings.m_StreamInDistance = Config.GetFloatValue("streamindistance", 100.0f);
    m_Settings.m_StreamOutDistance = Config.GetFloatValue("streamoutdistance", 200.0f);
    // An absent streaminterval takes 1000 and succeeds.
    const char* pszInterval = Config.GetText("streaminterval");
    if (pszInterval == nullptr)
    {
        m_Settings.m_StreamInterval = 1000;
        return true;
    }
    // The whole number is checked, so 66036 is refused rather than read as 500.
    const long Interval = strtol(pszInterval, nullptr, 10);
    // Text that is not a number reads as 0 and is refused. Trailing text such as "800ms" reads as
    // 800 and is kept.
    if (Interval < kMinStreamInterval || Interval > kMaxStreamInterval)
    {
        Context::LogError("The streaminterval must be greater than or equal to 500 and less than or equal to 5000!");
        return false;
    }
    m_Settings.m_StreamInterval = static_cast<uint16_t>(Interval);
    return true;
}
