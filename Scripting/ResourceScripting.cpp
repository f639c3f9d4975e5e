// CResourceMgr: what starting and stopping a resource asks of the script engines and registries.
#include "Engine/Context.h"
#include "Scripting/ResourceMgr.h"

namespace Tarnwell3D
{

void CResourceMgr::CreateEnvironments(CResource*) {}

void CResourceMgr::DestroyEnvironments(CResource*) {}

bool CResourceMgr::RunScript(CResource* pResource, const CResource::tScript& Script, Stream*)
{
    Context::LogError("No script engine runs %s in resource %s", Script.m_Path.c_str(), pResource->GetName().c_str());
    return false;
}

bool CResourceMgr::TriggerResourceStart(CResource*)
{
    return false;
}

bool CResourceMgr::TriggerResourceStop(CResource*, bool)
{
    return false;
}

void CResourceMgr::RemoveResourceRegistrations(CResource* pResource)
{
    RemoveThingsAssociatedWithResource(pResource);
    m_CommandHandlers.RemoveHandlers(pResource);
}

void CResourceMgr::CollectGarbage() {}

} // namespace Tarnwell3D
