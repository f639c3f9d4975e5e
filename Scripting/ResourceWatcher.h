// CResourceWatcher: hot reload for script authors ("resourcewatch" in server.xml). It watches the
// resources folder with inotify; once the files have been quiet for kQuietMs (an editor's burst of
// saves counts once), it rescans the resources as "refresh" does (which also finds new folders and
// rereads every meta.xml) and restarts each changed resource that was running, logging the file that
// changed. A resource whose restart fails stays stopped with the engine's message in the log, and
// is started again at its next change. Owned by the server; Poll runs on the main thread each pass.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace Tarnwell3D
{

class CResourceMgr;

class CResourceWatcher
{
public:
    static constexpr uint64_t kQuietMs = 150;

    // The manager is borrowed and outlives the watcher. Root is the resources folder on disk.
    CResourceWatcher(CResourceMgr* pMgr, std::string Root);
    ~CResourceWatcher();
    CResourceWatcher(const CResourceWatcher&) = delete;
    CResourceWatcher& operator=(const CResourceWatcher&) = delete;

    // False when inotify could not watch the folder (logged); the server runs on without it.
    bool IsActive() const { return m_Fd >= 0; }
    // Reads what changed (never waits) and reloads once the quiet period is over.
    void Poll();

    // The resource a path below the root belongs to ("" for the root and group folders) and the
    // file's path inside it.
    static std::string ResourceOf(const std::string& RelativePath, std::string& File);

private:
    void WatchTree(const std::string& Folder);
    void OnChange(const std::string& Folder, const std::string& Name, bool bFolder);
    void Reload();

    CResourceMgr* m_pMgr;
    std::string m_Root;
    int m_Fd = -1;
    std::map<int, std::string> m_Folders;         // watch descriptor: folder
    std::map<std::string, std::string> m_Changed; // resource: the last file that changed in it
    bool m_bRescan = false;
    uint64_t m_QuietUntil = 0;
    std::set<std::string> m_Failed; // stopped by a failed reload
};

} // namespace Tarnwell3D
