// CResourceMgr: finds the resources under "/resources" (folders, "[group]" folders, TAR archives),
// loads their meta.xml, starts and stops them, and owns the registries scripts use through it
// (events, commands, timers, key binds, XML and network events). The server builds one and owns it; it
// owns every resource (one reference each). Main thread only. Lifecycle: built before any resource is known;
// RefreshResources at start-up and on "refresh"; ClearAllResources at shutdown stops everything before the scripting
// facade goes away.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Engine/TarnwellReference.h"
#include "Scripting/CommandHandlers.h"
#include "Scripting/EventHandlers.h"
#include "Scripting/KeyBinds.h"
#include "Scripting/Manager.h"
#include "Scripting/NativeModules.h"
#include "Scripting/NetworkHandlers.h"
#include "Scripting/Resource.h"
#include "Scripting/TimerHandlers.h"
#include "Scripting/XmlFunctions.h"

namespace Tarnwell3D
{

class CElementChunk;
class CFileSystem;
class CScripting;
class ReflectedClass;

class CResourceMgr
{
public:
    // Both are borrowed and outlive the manager; without a facade no script can run.
    CResourceMgr(CFileSystem* pFileSystem, CScripting* pScripting);
    virtual ~CResourceMgr();
    CResourceMgr(const CResourceMgr&) = delete;
    CResourceMgr& operator=(const CResourceMgr&) = delete;

    // A new resource object (one reference, the caller's); the base makes a plain CResource.
    virtual CResource* NewResource(const char* pszName);
    // Tells the clients about a resource that has just started or stopped (the resource calls it,
    // whoever started or stopped it); the base does nothing.
    virtual void RefreshResourceState(CResource* pResource);
    // Destroys what the resource created in the world while it ran (through the world manager).
    virtual void RemoveThingsAssociatedWithResource(CResource* pResource);
    // Loads a map file's elements for the resource (through the world manager); succeeds doing
    // nothing without one.
    virtual bool LoadMap(const CElementChunk* pMap, CResource* pResource);
    // Borrowed: the world manager must outlive every running resource; null for none.
    void SetWorldManager(CManager* pManager) { m_pWorldManager = pManager; }

    // Rescans "/resources" and reloads every meta.xml. Never starts anything; stops and drops the
    // resources that are gone or fail to load. Verbose logs each resource found or removed.
    void RefreshResources(bool bVerbose);
    // By name, without regard to case; null when unknown.
    CResource* FindResourceByName(const char* pszName) const;
    // Finds or creates the resource of that name and gives it these paths (one of them empty).
    CResource* EnsureLoadedResource(const char* pszName, const std::string& Folder, const std::string& Archive,
                                    bool bVerbose);
    // Stops every running resource (whatever its handlers decide) and drops them all.
    void ClearAllResources();
    // Marks the resource of that name privileged, now and whenever a refresh finds it again.
    void AddPrivilegedName(const char* pszName);
    // Every known resource, in no particular order.
    std::vector<CResource*> GetResources() const;
    size_t GetResourceCount() const { return m_Resources.size(); }

    // Server side: scripts run from the server lists and client files are published.
    bool IsServerSide() const { return m_bServerSide; }
    void SetServerSide(bool bServerSide) { m_bServerSide = bServerSide; }
    CFileSystem* GetFileSystem() const { return m_pFileSystem; }
    CScripting* GetScripting() const { return m_pScripting; }
    // The reflected class "Resource"; null until RegisterFunctions.
    ReflectedClass* GetResourceClass() const { return m_pResourceClass; }
    // Registers the script library, the registries' functions, the constants, the resource
    // functions and the class "Resource" (ResourceFunctions.cpp) with the facade given at
    // construction.
    void RegisterFunctions();
    CCommandHandlers& GetCommandHandlers() { return m_CommandHandlers; }
    CEventHandlers& GetEventHandlers() { return m_EventHandlers; }
    CTimerHandlers& GetTimerHandlers() { return m_TimerHandlers; }
    CKeyBinds& GetKeyBinds() { return m_KeyBinds; }
    // The native modules, loaded from the "modules" folder beside the executable.
    CNativeModules& GetModules() { return m_Modules; }
    CNetworkHandlers& GetNetworkHandlers() { return m_NetworkHandlers; }

    // ---- What a resource's lifecycle asks of the scripting side (ResourceScripting.cpp) ----
    // One environment per installed engine, named after the resource.
    void CreateEnvironments(CResource* pResource);
    // Destroys the resource's environments; one whose code is still running goes when it returns.
    void DestroyEnvironments(CResource* pResource);
    // Runs one server script of the resource; false after the engine reported why.
    bool RunScript(CResource* pResource, const CResource::tScript& Script, Stream* pSource);
    // Trigger OnResourceStart / OnResourceStop; true when a handler prevented the default.
    bool TriggerResourceStart(CResource* pResource);
    bool TriggerResourceStop(CResource* pResource, bool bRestarting);
    // Removes everything the resource registered in the registries, then what it made in the world.
    void RemoveResourceRegistrations(CResource* pResource);
    // Every installed engine collects garbage now.
    void CollectGarbage();

private:
    // Reads the resource's meta.xml into its lists (ResourceLoader.cpp); false after logging why.
    bool LoadResource(CResource* pResource);
    // Stops (whatever its handlers decide) and drops the resource under Key.
    void DropResource(uint32_t Key);

    CFileSystem* m_pFileSystem;
    CScripting* m_pScripting;
    ReflectedClass* m_pResourceClass = nullptr;
    CManager* m_pWorldManager = nullptr;
    bool m_bServerSide = true;
    CNativeModules m_Modules; // destroyed last: modules unregister after everything else is gone
    CEventHandlers m_EventHandlers;
    CCommandHandlers m_CommandHandlers{this};
    CTimerHandlers m_TimerHandlers{this};
    CKeyBinds m_KeyBinds{this};
    CXmlInterface m_XmlInterface;
    CNetworkHandlers m_NetworkHandlers;
    CEventType* m_pResourceStart;
    CEventType* m_pResourceStop;
    std::unordered_map<uint32_t, Strong<CResource>> m_Resources; // key: CRC-32 of the lower-cased name
    std::unordered_set<uint32_t> m_PrivilegedNames;              // the same keys
};

} // namespace Tarnwell3D
