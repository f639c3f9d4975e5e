// CResourceMgr: what starting and stopping a resource asks of the script engines and registries.
#include <vector>

#include "Engine/Context.h"
#include "Scripting/ResourceMgr.h"
#include "Scripting/Scripting.h"
#include "Scripting/ScriptingVM.h"

namespace Tarnwell3D
{

namespace
{
// The engine names, in the resource's engine order.
const char* const kEngineNames[CResource::ENGINE_COUNT] = {"Lua", "SpiderMonkey", "Squirrel"};

// The engine that runs a script kind; ENGINE_COUNT for none.
CResource::eEngine GetEngineOf(eResourceScriptKind Kind)
{
    // Any other kind yields ENGINE_COUNT, which RunScript checks for before it could use the value
    // to index the environments.
    switch (Kind)
    {
    case RESOURCE_SCRIPT_LUA:
        return CResource::ENGINE_LUA;
    case RESOURCE_SCRIPT_JAVASCRIPT:
        return CResource::ENGINE_JAVASCRIPT;
    case RESOURCE_SCRIPT_SQUIRREL:
        return CResource::ENGINE_SQUIRREL;
    default:
        return CResource::ENGINE_COUNT;
    }
}
} // namespace

// Each environment is made for the resource under its name; a manager without a facade returns
// here and leaves the resource with no environments, so RunScript then refuses its scripts.
void CResourceMgr::CreateEnvironments(CResource* pResource)
{
    if (m_pScripting == nullptr)
        return;
    // Slots follow kEngineNames by index, so the names must stay in the resource's engine order;
    // an engine the facade does not have leaves its slot untouched.
    for (int Engine = 0; Engine < CResource::ENGINE_COUNT; ++Engine)
        if (CScriptingVM* pVM = m_pScripting->GetVM(kEngineNames[Engine]))
            pResource->SetEnvironment(static_cast<CResource::eEngine>(Engine),
                                      pVM->CreateEnvironment(pResource, pResource->GetName().c_str()));
}

void CResourceMgr::DestroyEnvironments(CResource* pResource)
{
    // Every slot is visited and cleared, empty or not, so afterwards GetEnvironment returns null
    // for every engine.
    for (int Engine = 0; Engine < CResource::ENGINE_COUNT; ++Engine)
    {
        const CResource::eEngine Which = static_cast<CResource::eEngine>(Engine);
        CScriptEnvironment* pEnvironment = pResource->GetEnvironment(Which);
        pResource->SetEnvironment(Which, nullptr); // cleared first: Destroy may run script finalisers
        if (pEnvironment != nullptr)
            pEnvironment->Destroy(); // deferred by the engine while its own code runs
    }
}

void CResourceMgr::StopResourcesOverMemoryBudget()
{
    std::vector<Strong<CResource>> OverBudget;
    for (CResource* pResource : GetResources())
    {
        for (int Engine = 0; Engine < CResource::ENGINE_COUNT && pResource->IsRunning(); ++Engine)
        {
            CScriptEnvironment* pEnvironment = pResource->GetEnvironment(static_cast<CResource::eEngine>(Engine));
            if (pEnvironment != nullptr && pEnvironment->IsOverMemoryBudget())
            {
                OverBudget.push_back(Strong<CResource>(pResource));
                break;
            }
        }
    }
    for (Strong<CResource>& pResource : OverBudget)
    {
        Context::LogError("Resource %s is stopped: its scripts need more than the script memory limit of %u MB",
                          pResource->GetName().c_str(), m_pScripting->GetMemoryBudget().GetLimitMegabytes());
        pResource->ForceStop(); // a stop handler of the resource itself cannot keep it
    }
    if (!OverBudget.empty())
        CollectGarbage();
}

bool CResourceMgr::RunScript(CResource* pResource, const CResource::tScript& Script, Stream* pSource)
{
    // The script's kind alone picks the engine: a Lua script can only run in the resource's Lua
    // environment.
    const CResource::eEngine Engine = GetEngineOf(Script.m_Kind);
    // Null covers both a kind no engine runs and an engine with no environment in this resource;
    // either way the script is logged and not run.
    CScriptEnvironment* pEnvironment = Engine == CResource::ENGINE_COUNT ? nullptr : pResource->GetEnvironment(Engine);
    if (pEnvironment == nullptr)
    {
        Context::LogError("No script engine runs %s in resource %s", Script.m_Path.c_str(),
                          pResource->GetName().c_str());
        return false;
    }
    // The engine reports its own errors, and its result is passed back unchanged, so a false here
    // has already been logged.
    return pEnvironment->DoFile(pSource, Script.m_Path.c_str());
}

bool CResourceMgr::TriggerResourceStart(CResource* pResource)
{
    CArgumentArray Arguments;
    Arguments.AddObject(pResource);
    // Starts false and is set only if a handler prevents the default; start handlers get the
    // resource as their one argument.
    bool bPrevented = false;
    m_pResourceStart->Trigger(Arguments, bPrevented);
    return bPrevented;
}

bool CResourceMgr::TriggerResourceStop(CResource* pResource, bool bRestarting)
{
    CArgumentArray Arguments;
    Arguments.AddObject(pResource);
    // Stop handlers also learn, as a second argument, whether the stop is part of a restart.
    Arguments.AddBoolean(bRestarting);
    bool bPrevented = false;
    m_pResourceStop->Trigger(Arguments, bPrevented);
    return bPrevented;
}

void CResourceMgr::RemoveResourceRegistrations(CResource* pResource)
{
    RemoveThingsAssociatedWithResource(pResource);
    m_EventHandlers.RemoveHandlers(pResource);
    m_CommandHandlers.RemoveHandlers(pResource);
    m_TimerHandlers.RemoveTimers(pResource);
    m_KeyBinds.RemoveHandlers(pResource);
    m_NetworkHandlers.RemoveHandlers(pResource);
    m_Databases.RemoveResource(pResource);
}

void CResourceMgr::CollectGarbage()
{
    // Without a facade there are no engines, so this does nothing.
    if (m_pScripting != nullptr)
        m_pScripting->CollectGarbage();
}

} // namespace Tarnwell3D
