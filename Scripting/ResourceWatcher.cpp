// CResourceWatcher: inotify on the resources folder, a quiet period, then refresh and restart.
#include "Scripting/ResourceWatcher.h"

#include <dirent.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "Engine/Context.h"
#include "Engine/OS.h"
#include "Scripting/Resource.h"
#include "Scripting/ResourceMgr.h"

namespace Tarnwell3D
{

namespace
{
// Close-after-write counts a save once, the two moves catch editors that write elsewhere and
// rename, and creation is needed to see new folders.
constexpr uint32_t kWatchMask = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE;

bool IsGroup(const std::string& Name)
{
    return Name.size() >= 2 && Name.front() == '[' && Name.back() == ']';
}

// Editors' swap and backup files are not the resource's.
bool IsScratch(const std::string& Name)
{
    return Name.empty() || Name[0] == '.' || Name.back() == '~' ||
           (Name.size() > 4 && Name.compare(Name.size() - 4, 4, ".swp") == 0);
}
} // namespace

CResourceWatcher::CResourceWatcher(CResourceMgr* pMgr, std::string Root) : m_pMgr(pMgr), m_Root(std::move(Root))
{
    m_Fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_Fd < 0)
    {
        Context::LogError("Resource watch: inotify is not available (%s)", strerror(errno));
        return;
    }
    WatchTree(m_Root);
    // An empty map means even the root could not be watched; the descriptor is closed so IsActive
    // reports false and Poll returns at once.
    if (m_Folders.empty())
    {
        Context::LogError("Resource watch: cannot watch %s", m_Root.c_str());
        close(m_Fd);
        m_Fd = -1;
        return;
    }
    Context::Log("Resource watch: watching %s", m_Root.c_str());
}

CResourceWatcher::~CResourceWatcher()
{
    if (m_Fd >= 0)
        close(m_Fd);
}

std::string CResourceWatcher::ResourceOf(const std::string& RelativePath, std::string& File)
{
    size_t Start = 0;
    while (Start < RelativePath.size())
    {
        size_t End = RelativePath.find('/', Start);
        if (End == std::string::npos)
            End = RelativePath.size();
        const std::string Part = RelativePath.substr(Start, End - Start);
        // Empty parts, such as the leading slash of the path OnChange passes, and "[group]"
        // folders are skipped: "/[maps]/race/meta.xml" gives "race" with File "meta.xml".
        if (!Part.empty() && !IsGroup(Part))
        {
            File = End < RelativePath.size() ? RelativePath.substr(End + 1) : std::string();
            return Part;
        }
        Start = End + 1;
    }
    File.clear();
    return std::string();
}

void CResourceWatcher::WatchTree(const std::string& Folder)
{
    const int Watch = inotify_add_watch(m_Fd, Folder.c_str(), kWatchMask);
    if (Watch < 0)
        return;
    m_Folders[Watch] = Folder;
    DIR* pDir = opendir(Folder.c_str());
    if (pDir == nullptr)
        return;
    // Subfolders are collected first so the directory is closed before recursing, keeping only one
    // open at a time.
    std::vector<std::string> Children;
    while (dirent* pEntry = readdir(pDir))
    {
        const std::string Name = pEntry->d_name;
        if (Name != "." && Name != ".." && pEntry->d_type == DT_DIR)
            Children.push_back(Folder + "/" + Name);
    }
    closedir(pDir);
    for (const std::string& Child : Children)
        WatchTree(Child);
}

void CResourceWatcher::Poll()
{
    if (m_Fd < 0)
        return;
    alignas(inotify_event) char Buffer[16384];
    ssize_t Length;
    // The descriptor is non-blocking, so read fails once the queue is empty and the loop ends
    // without waiting.
    while ((Length = read(m_Fd, Buffer, sizeof(Buffer))) > 0)
    {
        for (ssize_t Offset = 0; Offset < Length;)
        {
            const inotify_event* pEvent = reinterpret_cast<const inotify_event*>(Buffer + Offset);
            Offset += static_cast<ssize_t>(sizeof(inotify_event) + pEvent->len);
            if (pEvent->mask & IN_IGNORED)
            {
                m_Folders.erase(pEvent->wd); // the folder is gone
                continue;
            }
            auto Folder = m_Folders.find(pEvent->wd);
            if (Folder != m_Folders.end() && pEvent->len > 0)
                OnChange(Folder->second, pEvent->name, (pEvent->mask & IN_ISDIR) != 0);
        }
    }
    // A reload needs pending work and a passed quiet deadline; with Poll run each pass, it happens
    // on the first pass after the files settle.
    if ((!m_Changed.empty() || m_bRescan) && OS::GetTicks() >= m_QuietUntil)
        Reload();
}

void CResourceWatcher::OnChange(const std::string& Folder, const std::string& Name, bool bFolder)
{
    if (IsScratch(Name))
        return;
    const std::string Path = Folder + "/" + Name;
    std::string File;
    const std::string Resource = ResourceOf(Path.substr(m_Root.size()), File);
    if (bFolder)
    {
        // A new folder (a group, a resource, or one inside a resource): its files are watched from
        // now on, and the rescan finds a resource even if its files were written before the watch.
        WatchTree(Path);
        // A deleted folder also reaches this branch: its watch cannot be added, and only the
        // rescan is left to drop it.
        m_bRescan = true;
    }
    else if (Resource.empty())
        return; // a loose file in the root or a group folder
    else if (File.empty())
        m_bRescan = true;
    // Only the last file per resource is kept, so a burst of saves over several files logs just
    // one of them.
    if (!Resource.empty() && !File.empty() && !bFolder)
        m_Changed[Resource] = File;
    // Every relevant event pushes the deadline back, so saves 100 ms apart keep postponing the
    // reload until 150 ms pass without one.
    m_QuietUntil = OS::GetTicks() + kQuietMs;
}

void CResourceWatcher::Reload()
{
    std::map<std::string, bool> WasRunning;
    for (const auto& Change : m_Changed)
    {
        CResource* pResource = m_pMgr->FindResourceByName(Change.first.c_str());
        // Running state is taken before the refresh, which may stop and drop a resource that no
        // longer loads; a recent failure counts as running, so its next change retries it.
        WasRunning[Change.first] =
            (pResource != nullptr && pResource->IsRunning()) || m_Failed.count(Change.first) != 0;
        Context::Log("Resource watch: %s changed in %s", Change.second.c_str(), Change.first.c_str());
    }
    m_pMgr->RefreshResources(true); // rereads meta.xml and the scripts, finds new folders
    for (const auto& Entry : WasRunning)
    {
        if (!Entry.second)
            continue;
        // The resource is looked up again after the refresh, and the reference keeps it alive
        // while its own start or stop code runs.
        Strong<CResource> pResource = m_pMgr->FindResourceByName(Entry.first.c_str());
        bool bStarted = false;
        // A resource still running is restarted, and one that is stopped is started; a name the
        // refresh no longer finds counts as a failure.
        if (pResource.Get() != nullptr)
            bStarted = pResource->IsRunning() ? pResource->Restart() : pResource->Start();
        if (bStarted)
        {
            m_Failed.erase(Entry.first);
            Context::Log("Resource watch: reloaded %s", Entry.first.c_str());
        }
        else
        {
            m_Failed.insert(Entry.first);
            Context::LogError("Resource watch: %s failed to reload and stays stopped until its next change",
                              Entry.first.c_str());
        }
    }
    // A rescan with no changed files only refreshes; nothing is restarted.
    m_Changed.clear();
    m_bRescan = false;
}

} // namespace Tarnwell3D
