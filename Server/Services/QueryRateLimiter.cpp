// CQueryRateLimiter: token buckets refilled by elapsed time, per address and for all answers.
#include "Server/Services/QueryRateLimiter.h"

#include <algorithm>

void CQueryRateLimiter::Refill(tBucket& Bucket, uint64_t NowMs, double Burst, double PerSecond)
{
    const uint64_t Elapsed = NowMs > Bucket.m_LastMs ? NowMs - Bucket.m_LastMs : 0;
    Bucket.m_Tokens = std::min(Burst, Bucket.m_Tokens + static_cast<double>(Elapsed) * PerSecond / 1000.0);
    Bucket.m_LastMs = std::max(Bucket.m_LastMs, NowMs);
}

CQueryRateLimiter::tBucket& CQueryRateLimiter::Touch(uint32_t Address, uint64_t NowMs)
{
    auto Found = m_Buckets.find(Address);
    if (Found != m_Buckets.end())
    {
        m_ByAge.splice(m_ByAge.end(), m_ByAge, Found->second.m_Age);
        Refill(Found->second.m_Bucket, NowMs, kBurst, kPerSecond);
        return Found->second.m_Bucket;
    }
    if (m_Buckets.size() >= kMaxAddresses)
    {
        // The evicted address starts over with a full burst if it comes back; the global budget
        // bounds what that can add up to.
        m_Buckets.erase(m_ByAge.front());
        m_ByAge.pop_front();
    }
    m_ByAge.push_back(Address);
    tAddressBucket& Entry = m_Buckets[Address];
    Entry = {{kBurst, NowMs}, std::prev(m_ByAge.end())};
    return Entry.m_Bucket;
}

bool CQueryRateLimiter::Allow(uint32_t Address, uint64_t NowMs)
{
    tBucket& Bucket = Touch(Address, NowMs);
    Refill(m_Global, NowMs, kGlobalBurst, kGlobalPerSecond);
    if (Bucket.m_Tokens < 1.0 || m_Global.m_Tokens < 1.0)
        return false;
    Bucket.m_Tokens -= 1.0;
    m_Global.m_Tokens -= 1.0;
    return true;
}
