// CResource: one resource, a folder or a TAR archive under "/resources" with a meta.xml. It keeps
// the scripts its meta.xml lists in memory, its client files' bookkeeping, its exports and, while
// running, one script environment per installed engine. The resource manager owns every resource
// (one reference each) and drives its lifecycle; main thread only.
// Lifecycle: known (loaded by a refresh) -> starting -> running -> stopped, and again; a refresh
// that no longer finds it or cannot load its meta.xml tears it down and drops it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/ArgumentMap.h"
#include "Engine/TarnwellReference.h"
#include "Scripting/ResourceUsage.h"

namespace Tarnwell3D
{

class CResourceMgr;
class CScriptEnvironment;
class CTARArchive;
class Stream;

// The kind of one entry of a script list; the values are those clients receive.
enum eResourceScriptKind : uint8_t
{
    RESOURCE_SCRIPT_UNKNOWN = 0,
    RESOURCE_SCRIPT_LUA = 1,
    RESOURCE_SCRIPT_SQUIRREL = 2,
    RESOURCE_SCRIPT_JAVASCRIPT = 3,
    RESOURCE_SCRIPT_MAP = 4,
};

class CResource : public CBaseObject
{
public:
    struct tScript
    {
        eResourceScriptKind m_Kind;
        std::string m_Path; // inside the resource, as meta.xml writes it
        std::string m_Content;
    };

    struct tClientFile
    {
        std::string m_Path; // at most 255 bytes
        std::string m_DownloadName;
        uint32_t m_Size = 0;
        uint32_t m_CRC = 0;
    };

    // The manager is borrowed and outlives the resource.
    CResource(CResourceMgr* pMgr, const char* pszName);
    ~CResource() override;

    // Starts the dependencies, creates the environments, runs the scripts and triggers
    // OnResourceStart. False (after logging why, and with everything undone) when any step fails.
    virtual bool Start();
    // Stops a running resource unless an OnResourceStop handler prevents it; false then, or when
    // the resource is not running.
    bool Stop(bool bRestarting);
    // Stops the resource whatever its OnResourceStop handlers decide (shutdown, removal, a failed
    // start). Does nothing when it is not running.
    void ForceStop();
    // Stop(true) then Start(); false when the resource was not running or either step failed.
    bool Restart();

    // Running is the resource's own state, whichever script engines are installed.
    bool IsRunning() const { return m_bRunning; }
    // What its script code has cost so far (the monitor reads it).
    CResourceUsage& GetUsage() { return m_Usage; }
    bool IsStarting() const { return m_bStarting; }
    const std::string& GetName() const { return m_Name; }
    CResourceMgr* GetManager() const { return m_pMgr; }

    // ---- Files (Resource.cpp holds the lifecycle, ResourceFiles.cpp the files) ----
    void SetPaths(const std::string& Folder, const std::string& Archive);
    const std::string& GetFolderPath() const { return m_FolderPath; }
    const std::string& GetArchivePath() const { return m_ArchivePath; }
    // Makes the files readable: true when an archive is open or a folder is set, or the archive
    // opens and reads as TAR now.
    bool LoadFileSystem();
    void CloseArchive();
    // A new stream (owned by the caller) or null. A path starting with "/" names a file of the
    // server's file system, for reading only; any other path is inside the resource. A path with
    // ".." is refused. An archive resource never reads outside its archive and is never written.
    Stream* OpenFile(const char* pszPath, bool bWrite);
    // A new file inside a folder resource (owned by the caller); null for an archive resource, a
    // path starting with "/" or holding "..".
    Stream* CreateFile(const char* pszPath);
    // Whether the path exists, by the same rules as OpenFile; the flags ask for files, folders.
    bool FileExists(const char* pszPath, bool bFile, bool bDirectory);

    // ---- What meta.xml lists ----
    // Dependencies hold their resource alive; one that a refresh dropped fails the start. The
    // manager clears the lists before it drops its resources, so cycles are no leak.
    std::vector<Strong<CResource>>& GetDependencies() { return m_Dependencies; }
    std::vector<tScript>& GetServerScripts() { return m_ServerScripts; }
    std::vector<tScript>& GetClientScripts() { return m_ClientScripts; }
    std::vector<tClientFile>& GetClientFiles() { return m_ClientFiles; }
    void ClearScripts();
    // The record clients get of the resource: its name, its client scripts whole and its client
    // files' paths, download names, sizes and CRC-32s, in meta.xml order (ClientFiles.cpp).
    void WriteClientInfo(Stream* pStream);

    // The engines a resource runs in, in the order environments are created and destroyed.
    enum eEngine
    {
        ENGINE_LUA,
        ENGINE_JAVASCRIPT,
        ENGINE_SQUIRREL,
        ENGINE_COUNT
    };
    // The environment of one engine while running; null while stopped or when not installed.
    CScriptEnvironment* GetEnvironment(eEngine Engine) const { return m_rgEnvironments[Engine]; }
    void SetEnvironment(eEngine Engine, CScriptEnvironment* pEnvironment) { m_rgEnvironments[Engine] = pEnvironment; }

    CArgumentMap& GetExports() { return m_Exports; }
    bool IsPrivileged() const { return m_bPrivileged; }
    // Set when the manager drops the resource: it can no longer start.
    void SetRemoved() { m_bRemoved = true; }
    bool IsRemoved() const { return m_bRemoved; }
    void SetPrivileged(bool bPrivileged) { m_bPrivileged = bPrivileged; }

private:
    // Brings the resource back to stopped; the common tail of Stop and ForceStop.
    void TearDown();
    bool StartDependencies();
    bool RunServerScripts();
    // The failure step of Start: logs, tears down whatever started and clears the starting flag.
    bool FailStart();

    CResourceMgr* m_pMgr;
    std::string m_Name;
    std::vector<Strong<CResource>> m_Dependencies;
    std::vector<tScript> m_ServerScripts;
    std::vector<tScript> m_ClientScripts;
    std::vector<tClientFile> m_ClientFiles;
    std::string m_FolderPath;
    std::string m_ArchivePath;
    std::unique_ptr<CTARArchive> m_pArchive;
    CScriptEnvironment* m_rgEnvironments[ENGINE_COUNT] = {}; // each ends with its Destroy()
    CArgumentMap m_Exports;
    bool m_bStarting = false;
    bool m_bRunning = false;
    bool m_bPrivileged = false;
    bool m_bRemoved = false;
    CResourceUsage m_Usage;
};

} // namespace Tarnwell3D
