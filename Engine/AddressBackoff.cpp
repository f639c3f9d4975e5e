// CAddressBackoff: doubling waits per address, bounded in time and in table size.
#include "Engine/AddressBackoff.h"

#include <iterator>

namespace Tarnwell3D
{

// An address with no entry, or whose next-try time has come, may try at once with WaitMs 0;
// otherwise WaitMs is the gap, e.g. next try at 5000 and now 3200 gives 1800.
bool CAddressBackoff::MayTry(const std::string& Address, uint64_t NowMs, uint64_t& WaitMs) const
{
    WaitMs = 0;
    const auto Found = m_Addresses.find(Address);
    if (Found == m_Addresses.end() || NowMs >= Found->second.m_NextTryMs)
        return true;
    WaitMs = Found->second.m_NextTryMs - NowMs;
    return false;
}

void CAddressBackoff::Fail(const std::string& Address, uint64_t NowMs)
{
    Prune(NowMs);
    tEntry& Entry = m_Addresses[Address];
    ++Entry.m_Failures;
    uint64_t Delay = kFirstDelayMs;
    // Doubles once per failure beyond the first: 1 failure waits 1000 ms, 3 wait 4000, 7 reach
    // 64000 and are clamped to 60000; stopping at the cap keeps large failure counts from
    // overflowing Delay.
    for (unsigned Step = 1; Step < Entry.m_Failures && Delay < kMaxDelayMs; ++Step)
        Delay *= 2;
    Entry.m_NextTryMs = NowMs + (Delay < kMaxDelayMs ? Delay : kMaxDelayMs);
    Entry.m_LastFailureMs = NowMs;
}

unsigned CAddressBackoff::GetFailures(const std::string& Address) const
{
    const auto Found = m_Addresses.find(Address);
    return Found == m_Addresses.end() ? 0 : Found->second.m_Failures;
}

void CAddressBackoff::Prune(uint64_t NowMs)
{
    for (auto It = m_Addresses.begin(); It != m_Addresses.end();)
        It = NowMs - It->second.m_LastFailureMs >= kForgetMs ? m_Addresses.erase(It) : std::next(It);
    // Using >= leaves one slot free below kMaxAddresses for the entry that Fail may add right
    // after pruning.
    while (m_Addresses.size() >= kMaxAddresses)
    {
        auto Oldest = m_Addresses.begin();
        for (auto It = m_Addresses.begin(); It != m_Addresses.end(); ++It)
        {
            if (It->second.m_LastFailureMs < Oldest->second.m_LastFailureMs)
                Oldest = It;
        }
        m_Addresses.erase(Oldest);
    }
}

} // namespace Tarnwell3D
