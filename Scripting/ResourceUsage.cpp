// CResourceUsage: per-resource script time and calls, and the slowest call of the last minute.
#include "Scripting/ResourceUsage.h"

#include "Scripting/Resource.h"
#include "Scripting/ScriptingVM.h"

namespace Tarnwell3D
{

void CResourceUsage::Record(uint64_t Nanoseconds, const char* pszKind, const char* pszName, const CFunction* pFunction)
{
    m_TotalNanoseconds += Nanoseconds;
    ++m_Calls;
    tSlowCall& Slot = m_Slowest[m_Current];
    // Equal or faster calls stop here: after a 3 ms call and then a 2 ms call in one second, the
    // slot keeps the 3 ms call and its text.
    if (Nanoseconds <= Slot.m_Nanoseconds)
        return;
    Slot.m_Nanoseconds = Nanoseconds;
    // The text is rebuilt from scratch over the slower call's description: the kind, then the name
    // if it is not empty, then the location in parentheses.
    Slot.m_What = pszKind != nullptr ? pszKind : "";
    if (pszName != nullptr && pszName[0] != '\0')
        Slot.m_What.append(" ").append(pszName);
    const std::string Location = pFunction != nullptr ? pFunction->GetLocation() : std::string();
    if (!Location.empty())
        Slot.m_What.append(" (").append(Location).append(")");
}

void CResourceUsage::Roll()
{
    // After slot 59 comes slot 0; clearing it forgets the slowest call recorded 60 rolls ago.
    m_Current = (m_Current + 1) % kWindowSeconds;
    m_Slowest[m_Current] = tSlowCall();
}

CResourceUsage::tSlowCall CResourceUsage::GetSlowest() const
{
    const tSlowCall* pSlowest = &m_Slowest[0];
    for (const tSlowCall& Slot : m_Slowest)
    {
        // Strictly greater keeps the first of equal slots; with no calls at all, slot 0 is
        // returned with zero and empty text.
        if (Slot.m_Nanoseconds > pSlowest->m_Nanoseconds)
            pSlowest = &Slot;
    }
    return *pSlowest;
}

CResourceUsageScope::CResourceUsageScope(CResource* pResource, const char* pszKind, const char* pszName,
                                         const CFunction* pFunction)
    : m_pResource(pResource), m_pszKind(pszKind), m_pszName(pszName), m_pFunction(pFunction),
      m_Start(std::chrono::steady_clock::now())
{
}

CResourceUsageScope::~CResourceUsageScope()
{
    if (m_pResource.Get() == nullptr)
        return;
    // The steady clock is used so a change of the wall clock cannot make a call look negative or
    // huge.
    const auto Elapsed = std::chrono::steady_clock::now() - m_Start;
    m_pResource->GetUsage().Record(
        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(Elapsed).count()), m_pszKind,
        m_pszName, m_pFunction);
}

} // namespace Tarnwell3D
