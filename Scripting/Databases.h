// CDatabases: the registry behind openDatabase. It keeps the connections server.xml declares
// (opened on first use and shared by every resource that names them), every open handle by
// resource, and the finished asynchronous statements whose callbacks run on the main loop, once
// per pass. The resource manager owns it. Main thread only, except that connection workers push
// into the completions.
// Lifecycle: Configure once after server.xml is read; a resource's handles close when it stops
// (its callbacks still in flight are dropped); the destructor stops every worker.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Scripting/Database/DatabaseConnection.h"

namespace Tarnwell3D
{

class CDatabaseHandle;
class CElementChunk;
class CEventType;
class CResource;
class CResourceMgr;
class CScripting;
class ReflectedClass;

class CDatabases
{
public:
    // The manager is borrowed and outlives the registry.
    explicit CDatabases(CResourceMgr* pMgr) : m_pMgr(pMgr) {}
    ~CDatabases();
    CDatabases(const CDatabases&) = delete;
    CDatabases& operator=(const CDatabases&) = delete;

    // The connections of server.xml, and the event dispatched once per main-loop pass (borrowed,
    // lives as long as the manager), on which finished asynchronous statements are delivered.
    void Configure(std::vector<tDatabaseSettings> Connections, CEventType* pPassEvent);
    // openDatabase and the class "Database" (DatabaseFunctions.cpp).
    void RegisterFunctions(CScripting* pScripting);
    ReflectedClass* GetDatabaseClass() const { return m_pDatabaseClass; }

    // A new handle (one reference, the caller's) on the connection of that name, or on the
    // resource's file at that path (":memory:" for a private in-memory database); null with the
    // reason in Error.
    CDatabaseHandle* Open(CResource* pResource, const std::string& Target, std::string& Error);
    // Closes the resource's handles and drops the callbacks of its statements still in flight.
    void RemoveResource(CResource* pResource);
    // Runs the callbacks of the asynchronous statements that have finished.
    void ProcessCompletions();
    // Statements started asynchronously whose outcome has not been delivered (or dropped) yet.
    size_t GetPendingCount() const { return m_Pending; }

    // How long one statement may run (the script time budget, scripttimeout) and how long the
    // main thread waits for a network database's answer.
    uint32_t GetStatementTimeout() const;
    uint32_t GetWaitTimeout() const;

    // Queues a statement on its connection's worker (counted until delivered).
    void Submit(const std::shared_ptr<CDatabaseConnection>& pConnection, DatabaseJobPtr pJob);
    // Handles register themselves while open.
    void AddHandle(CDatabaseHandle* pHandle) { m_Handles.push_back(pHandle); }
    void RemoveHandle(CDatabaseHandle* pHandle);

private:
    std::shared_ptr<CDatabaseConnection> OpenConnection(const tDatabaseSettings& Settings, std::string& Error);
    // The host path of a script's database file; false with the reason when the path is refused.
    bool ResolveFile(CResource* pResource, const std::string& Path, std::string& HostPath, std::string& Error) const;
    // The executable's folder with a final "/", or empty when the file system has no host folder.
    std::string GetServerFolder() const;
    const tDatabaseSettings* FindSettings(const std::string& Name) const;
    // The settings with a named SQLite file's path made absolute (it is relative to the server's
    // folder in server.xml).
    tDatabaseSettings ResolveNamedFile(tDatabaseSettings Settings) const;

    CResourceMgr* m_pMgr;
    CDatabaseCompletions m_Completions; // before the connections: they push into it until they close
    std::vector<tDatabaseSettings> m_Settings;
    std::unordered_map<std::string, std::shared_ptr<CDatabaseConnection>> m_Named;
    std::vector<std::weak_ptr<CDatabaseConnection>> m_Connections; // every one opened, to stop them at the end
    std::vector<CDatabaseHandle*> m_Handles;                       // borrowed: each removes itself
    ReflectedClass* m_pDatabaseClass = nullptr;
    size_t m_Pending = 0;
};

// Reads the <database> elements of server.xml, logging and skipping the ones that are wrong (no
// name, an unknown type, no path for SQLite, a name used twice). Never logs a password.
std::vector<tDatabaseSettings> ReadDatabaseSettings(const CElementChunk* pRoot);

} // namespace Tarnwell3D
