// CResourceMgr: the resource map, discovery under "/resources" and the refresh.
#include "Scripting/ResourceMgr.h"

#include <cstring>
#include <strings.h>
#include <unordered_set>

#include "Engine/CRC32.h"
#include "Engine/Context.h"
#include "Engine/FileSystem.h"
#include "Engine/OS.h"

namespace Tarnwell3D
{

namespace
{
uint32_t GetResourceKey(const char* pszName)
{
    // Resources are keyed by this hash of the name, and every lookup compares keys only, never the
    // names themselves.
    return CRC32Hash::GetHash(pszName, strlen(pszName), true);
}

// What the enumeration of "/resources" carries from entry to entry.
struct tDiscovery
{
    CResourceMgr* m_pMgr;
    bool m_bVerbose;
    std::unordered_set<uint32_t> m_Found;
};

bool DiscoverEntry(const CFileMgr::tDirectoryEntry& Entry, void* pUser)
{
    tDiscovery& Discovery = *static_cast<tDiscovery*>(pUser);
    const std::string Name = Entry.m_szName;
    // Entries whose names start with '.' are skipped. Returning true keeps the enumeration going.
    if (Name.empty() || Name[0] == '.')
        return true;
    const std::string Path = std::string(Entry.m_szPath) + "/" + Name;
    if (Entry.m_bDirectory)
    {
        // A bracketed folder such as "[race]" is a group that is searched rather than a resource.
        // The "|| true" continues the outer enumeration even if the inner one fails.
        if (Name.size() >= 2 && Name.front() == '[' && Name.back() == ']')
            return Discovery.m_pMgr->GetFileSystem()->Enumerate(Path.c_str(), DiscoverEntry, pUser) || true;
        // Marks the name as found, so the refresh keeps the resource.
        Discovery.m_Found.insert(GetResourceKey(Name.c_str()));
        Discovery.m_pMgr->EnsureLoadedResource(Name.c_str(), Path, "", Discovery.m_bVerbose);
        return true;
    }
    const size_t Dot = Name.rfind('.');
    // A ".tar" file, in any case, with a non-empty base name is an archived resource named by its
    // base. For example, "race.tar" becomes "race". Other files are ignored.
    if (Entry.m_bFile && Dot != std::string::npos && Dot > 0 && strcasecmp(Name.c_str() + Dot, ".tar") == 0)
    {
        const std::string ResourceName = Name.substr(0, Dot);
        Discovery.m_Found.insert(GetResourceKey(ResourceName.c_str()));
        Discovery.m_pMgr->EnsureLoadedResource(ResourceName.c_str(), "", Path, Discovery.m_bVerbose);
    }
    return true;
}
} // namespace

CResourceMgr::CResourceMgr(CFileSystem* pFileSystem, CScripting* pScripting)
    : m_pFileSystem(pFileSystem), m_pScripting(pScripting), m_Modules(pScripting, OS::GetExecutableFolder()),
      m_pResourceStart(m_EventHandlers.CreateEventType("OnResourceStart", "Called when a resource starts", 1, true)),
      m_pResourceStop(m_EventHandlers.CreateEventType("OnResourceStop", "Called when a resource stops", 2, true))
{
    // Argument 0 is the resource, which handlers can bind to as the event's source.
    m_pResourceStart->SetSourceArgument(0); // handlers may bind to one resource
    m_pResourceStop->SetSourceArgument(0);
}

CResourceMgr::~CResourceMgr()
{
    ClearAllResources();
}

CResource* CResourceMgr::NewResource(const char* pszName)
{
    return new CResource(this, pszName);
}

// Does nothing in this class.
void CResourceMgr::RefreshResourceState(CResource*) {}

void CResourceMgr::RemoveThingsAssociatedWithResource(CResource* pResource)
{
    if (m_pWorldManager != nullptr)
        m_pWorldManager->RemoveThingsAssociatedWithResource(pResource);
}

bool CResourceMgr::LoadMap(const CElementChunk* pMap, CResource* pResource)
{
    // With no world manager, loading a map succeeds without doing anything.
    return m_pWorldManager == nullptr || m_pWorldManager->LoadMap(pMap, pResource);
}

CResource* CResourceMgr::FindResourceByName(const char* pszName) const
{
    if (pszName == nullptr)
        return nullptr;
    auto Found = m_Resources.find(GetResourceKey(pszName));
    return Found == m_Resources.end() ? nullptr : Found->second.Get();
}

CResource* CResourceMgr::EnsureLoadedResource(const char* pszName, const std::string& Folder,
                                              const std::string& Archive, bool bVerbose)
{
    const uint32_t Key = GetResourceKey(pszName);
    auto Found = m_Resources.find(Key);
    // For a known resource only the location changes. The privileged flag and reflected class are
    // set once, at creation.
    if (Found != m_Resources.end())
    {
        // A folder and an archive of one name: the one enumerated last wins.
        Found->second->CloseArchive();
        Found->second->SetPaths(Folder, Archive);
        return Found->second.Get();
    }
    Strong<CResource> pResource = Strong<CResource>::Adopt(NewResource(pszName));
    // Before RegisterFunctions the class may still be unset; RegisterFunctions attaches it
    // afterwards.
    pResource->SetReflectedClass(m_pResourceClass);
    pResource->SetPrivileged(m_PrivilegedNames.count(Key) != 0);
    pResource->SetPaths(Folder, Archive);
    m_Resources.emplace(Key, pResource);
    if (bVerbose)
        Context::Log("Found new resource %s", pszName);
    return pResource.Get();
}

void CResourceMgr::AddPrivilegedName(const char* pszName)
{
    // Kept by key, so a resource discovered later is privileged when it is created. A resource
    // that already exists is marked now.
    m_PrivilegedNames.insert(GetResourceKey(pszName));
    if (CResource* pResource = FindResourceByName(pszName))
        pResource->SetPrivileged(true);
}

std::vector<CResource*> CResourceMgr::GetResources() const
{
    // A snapshot of raw pointers that holds no references. Callers that may drop resources while
    // iterating copy it into strong references, as stopall does.
    std::vector<CResource*> Resources;
    Resources.reserve(m_Resources.size());
    for (const auto& Entry : m_Resources)
        Resources.push_back(Entry.second.Get());
    return Resources;
}

void CResourceMgr::DropResource(uint32_t Key)
{
    auto Found = m_Resources.find(Key);
    if (Found == m_Resources.end())
        return;
    // The copy keeps the resource alive after the map entry is erased, through ForceStop and the
    // cleanup below.
    Strong<CResource> pResource = Found->second;
    m_Resources.erase(Found);
    pResource->SetRemoved();
    pResource->ForceStop();
    pResource->GetDependencies().clear();
    pResource->CloseArchive();
}

void CResourceMgr::RefreshResources(bool bVerbose)
{
    Context::Log("Scanning resources...");
    // Every path is cleared first, so a resource that is no longer on disk ends up with neither a
    // folder nor an archive.
    for (auto& Entry : m_Resources)
    {
        Entry.second->SetPaths("", "");
        Entry.second->CloseArchive();
    }

    tDiscovery Discovery{this, bVerbose, {}};
    m_pFileSystem->Enumerate("/resources", DiscoverEntry, &Discovery);
    // Keys are collected first and dropped afterwards, so the map is not changed while it is being
    // iterated.
    std::vector<uint32_t> Gone;
    for (const auto& Entry : m_Resources)
        if (Discovery.m_Found.count(Entry.first) == 0)
            Gone.push_back(Entry.first);
    for (uint32_t Key : Gone)
    {
        if (bVerbose)
            Context::Log("Removing resource %s", m_Resources[Key]->GetName().c_str());
        DropResource(Key);
    }

    Context::Log("Loading resources...");
    std::vector<uint32_t> Failed;
    // Every remaining resource is loaded again, including ones already known. The loop runs over a
    // snapshot, and failures are dropped only after it ends.
    for (const auto& Entry : GetResources())
        if (!LoadResource(Entry))
            Failed.push_back(GetResourceKey(Entry->GetName().c_str()));
    for (uint32_t Key : Failed)
    {
        Context::LogWarn("Failed to load resource %s!", m_Resources[Key]->GetName().c_str());
        DropResource(Key);
    }
    Context::Log("%d resources in the resource cache", static_cast<int>(m_Resources.size()));
}

void CResourceMgr::ClearAllResources()
{
    // The references keep each resource alive until the end of this method, even after the map is
    // cleared.
    std::vector<Strong<CResource>> Resources;
    for (auto& Entry : m_Resources)
        Resources.push_back(Entry.second);
    // Every resource is stopped before any is marked removed, so stop handlers still see all the
    // others.
    for (Strong<CResource>& pResource : Resources)
        pResource->ForceStop();
    for (Strong<CResource>& pResource : Resources)
    {
        pResource->SetRemoved();
        pResource->GetDependencies().clear(); // dependency cycles hold no resource alive
        pResource->CloseArchive();
    }
    m_Resources.clear();
    m_TimerHandlers.RemoveTimers(); // those native callers made
    // Runs once resources and timers are gone, collecting what their scripts left behind.
    CollectGarbage();
}

} // namespace Tarnwell3D
