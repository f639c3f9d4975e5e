// The console commands that start, stop, restart and refresh resources.
#include "Scripting/ResourceCommands.h"

#include "Engine/TarnwellReference.h"
#include "Scripting/ResourceMgr.h"

namespace Tarnwell3D
{

// Treats the whole parameter string as one resource name. A null or empty string logs "No resource
// specified!", and an unknown name logs that it cannot be found. Both cases return null, so
// callers only need to return; the reply has already been logged.
CResource* CResourceCommandHandler::FindNamedResource(const char* pszParameters)
{
    Logger* pLogger = m_pMgr->GetCommandHandlers().GetLogger();
    if (pszParameters == nullptr || pszParameters[0] == '\0')
    {
        pLogger->Log(LOGTYPE_ERROR, "No resource specified!");
        return nullptr;
    }
    CResource* pResource = m_pMgr->FindResourceByName(pszParameters);
    if (pResource == nullptr)
        pLogger->LogFormatted(LOGTYPE_ERROR, "Unable to find the resource %s!", pszParameters);
    return pResource;
}

// The single name fills the one %s in the format. The reply is logged at info level on success and
// at error level on failure, to the registry's current logger.
void CResourceCommandHandler::Reply(bool bSucceeded, const char* pszFormat, const char* pszName)
{
    m_pMgr->GetCommandHandlers().GetLogger()->LogFormatted(bSucceeded ? LOGTYPE_INFO : LOGTYPE_ERROR, pszFormat,
                                                           pszName);
}

// Runs after the resource has been started or stopped, so whatever the resource's scripts left
// behind is collected before the reply is logged.
void CResourceCommandHandler::Finish()
{
    m_pMgr->CollectGarbage();
}

void CStartResourceCommandHandler::Execute(const char*, const char* pszParameters, CBaseObject*)
{
    // The strong reference keeps the resource alive through Start, even if its handlers cause it
    // to be dropped from the manager's map.
    Strong<CResource> pResource = FindNamedResource(pszParameters);
    if (pResource.Get() == nullptr)
        return;
    // Short-circuits: a resource that is already running counts as a failure and Start is never
    // called on it.
    const bool bStarted = !pResource->IsRunning() && pResource->Start();
    Finish();
    Reply(bStarted, bStarted ? "Started resource %s" : "Failed to start resource %s", pszParameters);
}

void CStopResourceCommandHandler::Execute(const char*, const char* pszParameters, CBaseObject*)
{
    Strong<CResource> pResource = FindNamedResource(pszParameters);
    if (pResource.Get() == nullptr)
        return;
    // A resource that is not running reports failure without Stop being called.
    const bool bStopped = pResource->IsRunning() && pResource->Stop(false);
    Finish();
    Reply(bStopped, bStopped ? "Stopped resource %s" : "Failed to stop resource %s", pszParameters);
}

void CRestartResourceCommandHandler::Execute(const char*, const char* pszParameters, CBaseObject*)
{
    Strong<CResource> pResource = FindNamedResource(pszParameters);
    if (pResource.Get() == nullptr)
        return;
    // Only a running resource is restarted. A stopped one reports failure rather than being
    // started.
    const bool bRestarted = pResource->IsRunning() && pResource->Restart();
    Finish();
    Reply(bRestarted, bRestarted ? "Restarted resource %s" : "Failed to restart resource %s", pszParameters);
}

void CStopAllResourcesCommandHandler::Execute(const char*, const char*, CBaseObject*)
{
    int Stopped = 0;
    // Held, because a stopping resource's handlers may refresh and drop others.
    const std::vector<CResource*> Listed = m_pMgr->GetResources();
    std::vector<Strong<CResource>> Resources(Listed.begin(), Listed.end());
    // Dropped resources stay valid through the loop because of the held references. The count
    // includes only resources that were running and whose Stop returned true.
    for (CResource* pResource : Resources)
    {
        if (pResource->IsRunning() && pResource->Stop(false))
            ++Stopped;
    }
    Finish();
    m_pMgr->GetCommandHandlers().GetLogger()->LogFormatted(LOGTYPE_INFO, "Stopped %d resources", Stopped);
}

void CRefreshResourcesCommandHandler::Execute(const char*, const char*, CBaseObject*)
{
    // Rescans verbosely. There is no Finish call and no reply of its own; RefreshResources logs
    // its own progress.
    m_pMgr->RefreshResources(true);
}

void AddResourceCommands(CResourceMgr* pMgr)
{
    CCommandHandlers& Commands = pMgr->GetCommandHandlers();
    // Each handler is heap-allocated and handed to the registry under the given command name.
    Commands.AddCommandHandler(new CStartResourceCommandHandler(pMgr), "start");
    Commands.AddCommandHandler(new CStopResourceCommandHandler(pMgr), "stop");
    Commands.AddCommandHandler(new CStopAllResourcesCommandHandler(pMgr), "stopall");
    Commands.AddCommandHandler(new CRestartResourceCommandHandler(pMgr), "restart");
    Commands.AddCommandHandler(new CRefreshResourcesCommandHandler(pMgr), "refresh");
}

} // namespace Tarnwell3D
