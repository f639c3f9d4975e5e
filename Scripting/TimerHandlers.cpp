// Script timers: the slot table, advanced once per pass, and one pending timer.
#include "Scripting/TimerHandlers.h"

#include "Scripting/ResourceUsage.h"
#include "Scripting/ScriptingVM.h"

namespace Tarnwell3D
{

CScriptTimer::CScriptTimer(CTimerHandlers* pTimers, CResource* pResource, CFunction* pFunction, double fInterval,
                           int32_t iRepeats)
    : m_pTimers(pTimers), m_pResource(pResource), m_fInterval(fInterval), m_iRepeats(iRepeats), m_pFunction(pFunction)
{
    SetReflectedClass(pTimers->GetTimerClass());
}

CScriptTimer::~CScriptTimer() = default;

CTimerHandlers::CTimerHandlers(CResourceMgr* pMgr) : m_pMgr(pMgr) {}

CTimerHandlers::~CTimerHandlers()
{
    RemoveTimers();
}

bool CTimerHandlers::AddTimer(CScriptTimer* pTimer)
{
    if (m_iUsed >= kMaxTimers)
        return false;
    for (int i = 0; i < kMaxTimers; ++i)
    {
        if (m_Slots[i] != nullptr)
            continue;
        pTimer->AddRef();
        pTimer->m_iSlot = i;
        m_Slots[i] = pTimer;
        ++m_iUsed;
        return true;
    }
    return false;
}

bool CTimerHandlers::RemoveTimer(CScriptTimer* pTimer)
{
    const int iSlot = pTimer->m_iSlot;
    if (iSlot < 0 || iSlot >= kMaxTimers || m_Slots[iSlot] != pTimer)
        return false;
    m_Slots[iSlot] = nullptr;
    pTimer->m_iSlot = -1;
    --m_iUsed;
    pTimer->Release();
    return true;
}

void CTimerHandlers::RemoveTimers(CResource* pResource)
{
    for (CScriptTimer* pTimer : m_Slots)
    {
        if (pTimer != nullptr && (pResource == nullptr || pTimer->m_pResource == pResource))
            RemoveTimer(pTimer);
    }
}

void CTimerHandlers::Process(double fPassSeconds)
{
    // Index order: a timer made by a callback in a later slot still advances in this pass; one
    // that lands in an earlier (or the current) slot waits for the next.
    for (int i = 0; i < kMaxTimers; ++i)
    {
        if (m_Slots[i] != nullptr)
            Advance(m_Slots[i], fPassSeconds);
    }
}

void CTimerHandlers::Advance(CScriptTimer* pTimer, double fPassSeconds)
{
    pTimer->m_fElapsed += fPassSeconds;
    if (pTimer->m_fElapsed < pTimer->m_fInterval)
        return;
    Strong<CScriptTimer> pHeld(pTimer); // the callback may clear it or stop its resource
    {
        CResourceUsageScope Usage(pTimer->m_pResource, "timer", nullptr, pTimer->m_pFunction.Get());
        pTimer->m_pFunction->Call(pTimer->m_Arguments, nullptr);
    }
    pTimer->m_fElapsed = 0.0;
    if (pTimer->m_iRepeats > 0 && --pTimer->m_iRepeats == 0)
        RemoveTimer(pTimer);
}

} // namespace Tarnwell3D
