// CResource: starting, stopping and restarting.
#include "Scripting/Resource.h"

#include <memory>

#include "Engine/Context.h"
#include "Engine/ElementChunk.h"
#include "Engine/MemoryStream.h"
#include "Engine/TARArchive.h"
#include "Scripting/ResourceMgr.h"

namespace Tarnwell3D
{

CResource::CResource(CResourceMgr* pMgr, const char* pszName) : m_pMgr(pMgr), m_Name(pszName) {}

CResource::~CResource() = default;

void CResource::ClearScripts()
{
    m_ServerScripts.clear();
    m_ClientScripts.clear();
}

bool CResource::Start()
{
    Context::Log("START: Starting resource %s...", m_Name.c_str());
    // A start already in progress is refused; StartDependencies avoids reaching this through a
    // dependency cycle by skipping dependencies that are starting.
    if (m_bStarting)
    {
        Context::LogWarn("START: Resource %s already starting!", m_Name.c_str());
        return false;
    }
    if (m_bRunning)
    {
        Context::LogWarn("START: Resource %s already running!", m_Name.c_str());
        return false;
    }
    Strong<CResource> pKeep(this); // a script may drop the manager's reference while we start
    m_bStarting = true;
    if (!StartDependencies())
    {
        Context::LogError("START: Failed to start dependant resources for %s!", m_Name.c_str());
        // Nothing has been created yet when dependencies fail, so only the flag is cleared,
        // without FailStart.
        m_bStarting = false;
        return false;
    }
    m_pMgr->CreateEnvironments(this);
    // The resource is marked running before its scripts run, so a script can stop it, and
    // RunServerScripts checks the flag between scripts.
    m_bRunning = true;
    if (!LoadFileSystem() || !RunServerScripts())
        return FailStart();
    if (!m_bRunning)
        return FailStart(); // its own scripts stopped it while it started
    // A true result fails the start, in the same sense in which TriggerResourceStop's true vetoes
    // Stop.
    if (m_pMgr->TriggerResourceStart(this))
        return FailStart();
    Context::Log("START: Resource %s started.", m_Name.c_str());
    // Clearing the flag first matters: TearDown refreshes the resource state only when m_bStarting
    // is false.
    m_bStarting = false;
    m_pMgr->RefreshResourceState(this);
    return true;
}

bool CResource::StartDependencies()
{
    for (const Strong<CResource>& pDependency : m_Dependencies)
    {
        if (pDependency->IsRemoved())
            return false;
        // A dependency that is starting counts as met: with A depending on B and B on A, B's start
        // sees A starting and goes on.
        if (!pDependency->IsStarting() && !pDependency->IsRunning() && !pDependency->Start())
            return false;
    }
    return true;
}

bool CResource::RunServerScripts()
{
    // Copied: a script may refresh the resources, which reloads these lists while they run.
    const std::vector<tScript> Scripts = m_pMgr->IsServerSide() ? m_ServerScripts : m_ClientScripts;
    for (const tScript& Script : Scripts)
    {
        // A script that stopped the resource ends the loop, and Start then fails.
        if (!m_bRunning)
            return false;
        Strong<Stream> pSource =
            Strong<Stream>::Adopt(new CMemoryStream(Script.m_Content.data(), Script.m_Content.size()));
        // Map entries are loaded as element chunks named "<resource>/<path>" instead of being run.
        if (Script.m_Kind == RESOURCE_SCRIPT_MAP)
        {
            const std::string MapName = m_Name + "/" + Script.m_Path;
            std::unique_ptr<CElementChunk> pMap(CElementChunk::Load(pSource.Get(), MapName.c_str()));
            if (pMap == nullptr)
            {
                Context::LogError("Unable to read map %s in resource %s!", Script.m_Path.c_str(), m_Name.c_str());
                return false;
            }
            if (!m_pMgr->LoadMap(pMap.get(), this))
                return false;
            continue;
        }
        if (!m_pMgr->RunScript(this, Script, pSource.Get()))
            return false;
    }
    return true;
}

bool CResource::FailStart()
{
    Context::LogError("START: Resource %s failed to load!", m_Name.c_str());
    // m_bStarting is still true while ForceStop runs, so TearDown does not announce a resource
    // that never finished starting.
    ForceStop();
    m_bStarting = false;
    return false;
}

bool CResource::Stop(bool bRestarting)
{
    Context::Log("STOP: Stopping resource %s...", m_Name.c_str());
    if (!m_bRunning)
    {
        Context::LogWarn("STOP: Resource %s already stopped!", m_Name.c_str());
        return false;
    }
    // A true result means a handler vetoed the stop, and the resource keeps running.
    if (m_pMgr->TriggerResourceStop(this, bRestarting))
    {
        Context::LogError("STOP: Resource %s failed to stop!", m_Name.c_str());
        return false;
    }
    if (!m_bRunning)
        return true; // a handler stopped it meanwhile
    TearDown();
    return true;
}

void CResource::ForceStop()
{
    if (!m_bRunning)
        return;
    Context::Log("STOP: Stopping resource %s...", m_Name.c_str());
    m_pMgr->TriggerResourceStop(this, false); // told, but a veto cannot keep it
    if (m_bRunning)
        TearDown();
}

void CResource::TearDown()
{
    // Removing registrations or environments may drop the last outside reference, so the resource
    // holds itself until the end.
    Strong<CResource> pKeep(this);
    // The flag is cleared first, so Stop or ForceStop reached again during teardown returns early.
    m_bRunning = false;
    m_pMgr->RemoveResourceRegistrations(this);
    m_pMgr->DestroyEnvironments(this);
    m_Exports.Clear();
    CloseArchive();
    Context::Log("STOP: Resource %s stopped.", m_Name.c_str());
    if (!m_bStarting) // a start that failed was never announced
        m_pMgr->RefreshResourceState(this);
}

bool CResource::Restart()
{
    Context::Log("RESTART: Restarting resource %s...", m_Name.c_str());
    // The steps short-circuit: a resource that is not running is not stopped, and a vetoed stop is
    // not followed by a start.
    return m_bRunning && Stop(true) && Start();
}

} // namespace Tarnwell3D
