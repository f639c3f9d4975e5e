// CConnectionQuota: pending connections per address and in all, established ones apart.
#include "Network/ConnectionQuota.h"

// Counts pending connections per address and in total, and established ones apart; TryOpen counts
// a new pending one, Establish moves it to the established count, and Close releases one of either
// kind.
CConnectionQuota::CConnectionQuota() : m_Limits(tLimits()) {}

bool CConnectionQuota::TryOpen(const std::string& Address)
{
    if (m_Pending >= m_Limits.m_MaxPending || GetPendingFrom(Address) >= m_Limits.m_MaxPendingPerAddress)
        return false;
    ++m_PendingByAddress[Address];
    ++m_Pending;
    return true;
}

bool CConnectionQuota::Establish(const std::string& Address)
{
    if (m_Established >= m_Limits.m_MaxEstablished)
        return false;
    // The address's pending count is released first, so a connection is never counted both pending
    // and established.
    Close(Address, false);
    ++m_Established;
    return true;
}

void CConnectionQuota::Close(const std::string& Address, bool bEstablished)
{
    if (bEstablished)
    {
        // An unmatched close leaves the count at zero instead of wrapping below it.
        if (m_Established > 0)
            --m_Established;
        return;
    }
    auto Found = m_PendingByAddress.find(Address);
    if (Found == m_PendingByAddress.end())
        return;
    // Erasing at zero keeps the map to addresses with pending connections; GetPendingFrom then
    // reads 0.
    if (--Found->second == 0)
        m_PendingByAddress.erase(Found);
    --m_Pending;
}

void CConnectionQuota::Clear()
{
    m_PendingByAddress.clear();
    m_Pending = 0;
    m_Established = 0;
}

size_t CConnectionQuota::GetPendingFrom(const std::string& Address) const
{
    const auto Found = m_PendingByAddress.find(Address);
    return Found == m_PendingByAddress.end() ? 0 : Found->second;
}
