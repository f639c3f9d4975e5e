// CDatabases: opening databases for scripts (named connections and files, with the path rules of
// openFile), closing a stopped resource's handles and delivering finished asynchronous statements.
#include "Scripting/Databases.h"

#include <sys/stat.h>

#include <algorithm>

#include "Engine/FileSystem.h"
#include "Scripting/DatabaseHandle.h"
#include "Scripting/EventHandlers.h"
#include "Scripting/ResourceMgr.h"
#include "Scripting/ResourcePath.h"
#include "Scripting/Scripting.h"

namespace Tarnwell3D
{

namespace
{
// Has neither "/" nor ".", so Open must exclude it explicitly or it would be looked up as a
// connection name.
constexpr const char* kMemoryDatabase = ":memory:";
constexpr const char* kServerDatabaseFolder = "databases/";
// The wait used when the statement timeout is 0, which GetWaitTimeout takes to mean no limit.
constexpr uint32_t kUnlimitedWaitMs = 60000;

// The path as error texts can carry it: a zero byte would end the message.
std::string Printable(const std::string& Path)
{
    // For example, "a\0b" becomes the six characters a, \, 0, b.
    std::string Text;
    for (char c : Path)
        Text += c == '\0' ? std::string("\\0") : std::string(1, c);
    return Text;
}

// A text without "/" and "." can only be a connection's name; anything else is a file's path.
bool IsConnectionName(const std::string& Target)
{
    return Target.find_first_of("/.") == std::string::npos;
}

// Delivers the finished statements once per main-loop pass.
class CDatabasePassHandler : public CEventHandler
{
public:
    explicit CDatabasePassHandler(CDatabases* pDatabases) : CEventHandler(nullptr, nullptr), m_pDatabases(pDatabases) {}
    // Each dispatch of the pass event delivers whatever statements have finished by then.
    void Execute(CEvent*, const char*, const CArguments&) override { m_pDatabases->ProcessCompletions(); }

private:
    CDatabases* m_pDatabases;
};
} // namespace

CDatabases::~CDatabases()
{
    // Iterates over a copy because Close calls RemoveHandle, which erases from m_Handles.
    // Close(true) clears every delivery flag first.
    for (CDatabaseHandle* pHandle : std::vector<CDatabaseHandle*>(m_Handles))
        pHandle->Close(true);
    m_Named.clear();
    // Queued statements hold their connection; closing hands them back so both can go.
    for (const std::weak_ptr<CDatabaseConnection>& Weak : m_Connections)
        if (std::shared_ptr<CDatabaseConnection> pConnection = Weak.lock())
            pConnection->Close();
    // Whatever is still queued as finished is taken and dropped without Complete, so those
    // callbacks never run.
    m_Completions.Take();
}

void CDatabases::Configure(std::vector<tDatabaseSettings> Connections, CEventType* pPassEvent)
{
    m_Settings = std::move(Connections);
    if (pPassEvent != nullptr)
        pPassEvent->AddHandler(new CDatabasePassHandler(this));
}

uint32_t CDatabases::GetStatementTimeout() const
{
    CScripting* pScripting = m_pMgr->GetScripting();
    // Without a scripting instance, the default timeout applies.
    return pScripting ? pScripting->GetBudget().GetTimeout() : CScriptBudget::kDefaultTimeoutMs;
}

uint32_t CDatabases::GetWaitTimeout() const
{
    const uint32_t Timeout = GetStatementTimeout();
    // For example, a 5000 ms statement timeout gives a 6000 ms wait, and 0 gives 60000 ms.
    return Timeout == 0 ? kUnlimitedWaitMs : Timeout + 1000; // the server's own limit answers first
}

tDatabaseSettings CDatabases::ResolveNamedFile(tDatabaseSettings Settings) const
{
    // Absolute paths and ":memory:" pass through unchanged. For example, "databases/game.db"
    // becomes "<server folder>databases/game.db". mkdir creates only the last directory level and
    // ignores an existing one.
    if (!Settings.m_Path.empty() && Settings.m_Path[0] != '/' && Settings.m_Path != kMemoryDatabase)
    {
        Settings.m_Path = GetServerFolder() + Settings.m_Path;
        const size_t Slash = Settings.m_Path.rfind('/');
        mkdir(Settings.m_Path.substr(0, Slash).c_str(), 0755); // "databases/" is made on first use
    }
    return Settings;
}

const tDatabaseSettings* CDatabases::FindSettings(const std::string& Name) const
{
    for (const tDatabaseSettings& Settings : m_Settings)
        if (Settings.m_Name == Name)
            return &Settings;
    return nullptr;
}

std::string CDatabases::GetServerFolder() const
{
    std::string Folder;
    // The virtual root "/" is mapped to its host folder. On failure the result is empty, which
    // ResolveFile reports as an error.
    if (m_pMgr->GetFileSystem() == nullptr || !m_pMgr->GetFileSystem()->ResolvePath("/", Folder))
        return std::string();
    return Folder;
}

bool CDatabases::ResolveFile(CResource* pResource, const std::string& Path, std::string& HostPath,
                             std::string& Error) const
{
    // The leading "/" only selects the server's databases folder. It is stripped first so that the
    // rest is checked by the same relative-path rule as a resource path.
    const bool bServerFolder = !Path.empty() && Path[0] == '/';
    const std::string Relative = bServerFolder ? Path.substr(1) : Path;
    if (!IsResourceRelativePath(Relative.data(), Relative.size()))
    {
        Error = "'" + Printable(Path) +
                "' is not a database path: it must stay inside the resource (or, with a leading \"/\", "
                "inside the server's databases folder), without \"..\", backslashes or zero bytes";
        return false;
    }
    const std::string ServerFolder = GetServerFolder();
    if (ServerFolder.empty())
    {
        Error = "the server has no folder on disk for database files";
        return false;
    }
    if (bServerFolder)
    {
        const std::string Folder = ServerFolder + kServerDatabaseFolder;
        mkdir(Folder.c_str(), 0755); // made on first use; an existing folder is fine
        // For example, "/scores.db" becomes "<server folder>databases/scores.db".
        HostPath = Folder + Relative;
        return true;
    }
    // A resource without a folder path cannot hold a database file of its own.
    if (pResource->GetFolderPath().empty())
    {
        Error = "resource '" + pResource->GetName() +
                "' is an archive: keep its database in the server's databases folder (a path starting with \"/\")";
        return false;
    }
    std::string Folder = pResource->GetFolderPath();
    // ServerFolder already ends in "/". For example, folder "/resources/race" with "data/x.db"
    // gives "<server folder>resources/race/data/x.db".
    if (!Folder.empty() && Folder[0] == '/')
        Folder.erase(0, 1);
    HostPath = ServerFolder + Folder + "/" + Relative;
    return true;
}

std::shared_ptr<CDatabaseConnection> CDatabases::OpenConnection(const tDatabaseSettings& Settings, std::string& Error)
{
    std::unique_ptr<IDatabaseBackend> pBackend = OpenDatabaseBackend(Settings, Error);
    if (pBackend == nullptr)
        return nullptr;
    // The timeout is set before the backend is wrapped, so it applies to every statement the
    // connection runs. The connection pushes finished jobs into m_Completions.
    pBackend->SetStatementTimeout(GetStatementTimeout());
    auto pConnection = std::make_shared<CDatabaseConnection>(std::move(pBackend), &m_Completions);
    // Expired entries are pruned on each open, so closed file databases don't pile up in the list.
    m_Connections.erase(std::remove_if(m_Connections.begin(), m_Connections.end(),
                                       [](const std::weak_ptr<CDatabaseConnection>& Weak) { return Weak.expired(); }),
                        m_Connections.end());
    m_Connections.push_back(pConnection);
    return pConnection;
}

CDatabaseHandle* CDatabases::Open(CResource* pResource, const std::string& Target, std::string& Error)
{
    if (Target != kMemoryDatabase && IsConnectionName(Target))
    {
        const tDatabaseSettings* pSettings = FindSettings(Target);
        if (pSettings == nullptr)
        {
            Error = "unknown database connection '" + Target + "': declare it in server.xml as <database name=\"" +
                    Target + "\" ... />";
            return nullptr;
        }
        // operator[] inserts an empty entry when the name is new. That entry is erased on failure,
        // so m_Named holds only open connections.
        std::shared_ptr<CDatabaseConnection>& pShared = m_Named[Target];
        if (pShared == nullptr)
            pShared = OpenConnection(ResolveNamedFile(*pSettings), Error);
        if (pShared == nullptr)
        {
            m_Named.erase(Target);
            Error = "database connection '" + Target + "': " + Error;
            return nullptr;
        }
        // The connection stays in m_Named after this handle closes, so later opens of the same
        // name by any resource reuse it.
        return new CDatabaseHandle(this, pResource, pShared, true, m_pDatabaseClass);
    }
    // A path always opens SQLite. Each ":memory:" open skips path checks and gets its own
    // connection.
    tDatabaseSettings Settings;
    Settings.m_Type = "sqlite";
    Settings.m_Path = Target;
    if (Target != kMemoryDatabase && !ResolveFile(pResource, Target, Settings.m_Path, Error))
        return nullptr;
    std::shared_ptr<CDatabaseConnection> pConnection = OpenConnection(Settings, Error);
    if (pConnection == nullptr)
    {
        Error = "cannot open database '" + Target + "': " + Error;
        return nullptr;
    }
    // m_Connections holds only a weak reference, so this connection lives as long as the handle
    // and its queued statements.
    return new CDatabaseHandle(this, pResource, pConnection, false, m_pDatabaseClass);
}

void CDatabases::RemoveHandle(CDatabaseHandle* pHandle)
{
    m_Handles.erase(std::remove(m_Handles.begin(), m_Handles.end(), pHandle), m_Handles.end());
}

void CDatabases::RemoveResource(CResource* pResource)
{
    // Iterates over a copy because Close removes the handle from m_Handles.
    for (CDatabaseHandle* pHandle : std::vector<CDatabaseHandle*>(m_Handles))
        if (pHandle->GetOwner() == pResource)
            pHandle->Close(true);
}

void CDatabases::Submit(const std::shared_ptr<CDatabaseConnection>& pConnection, DatabaseJobPtr pJob)
{
    // Counted before queuing, and counted down only in ProcessCompletions.
    ++m_Pending;
    pConnection->Submit(std::move(pJob));
}

void CDatabases::ProcessCompletions()
{
    // Each job returned by Take is counted off before its Complete runs.
    for (const DatabaseJobPtr& pJob : m_Completions.Take())
    {
        --m_Pending;
        pJob->Complete();
    }
}

} // namespace Tarnwell3D
