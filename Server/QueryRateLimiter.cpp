// CQueryRateLimiter: token buckets refilled by elapsed time.
#include "Server/QueryRateLimiter.h"

#include <algorithm>

bool CQueryRateLimiter::Allow(uint32_t Address, uint64_t NowMs)
{
    auto Found = m_Buckets.find(Address);
    if (Found == m_Buckets.end())
    {
        // A new address meeting a full table first purges the idle ones.
        if (m_Buckets.size() >= kMaxAddresses)
            ForgetIdle(NowMs);
        // If no address has been idle long enough, the newcomer is refused without a bucket.
        if (m_Buckets.size() >= kMaxAddresses)
            return false; // under a flood from many sources nobody new is answered until some go quiet
        // The first answer spends a token, so a new bucket starts at 8 - 1 = 7.
        m_Buckets.emplace(Address, tBucket{kBurst - 1.0, NowMs});
        return true;
    }
    tBucket& Bucket = Found->second;
    // A timestamp behind the stored one counts as 0 elapsed: no refill and no unsigned wrap.
    const uint64_t Elapsed = NowMs > Bucket.m_LastMs ? NowMs - Bucket.m_LastMs : 0;
    // For example, 3 tokens and 500 ms elapsed give 3 + 500 * 4 / 1000 = 5, never above 8.
    Bucket.m_Tokens = std::min(kBurst, Bucket.m_Tokens + static_cast<double>(Elapsed) * kPerSecond / 1000.0);
    Bucket.m_LastMs = NowMs;
    if (Bucket.m_Tokens < 1.0)
        return false;
    Bucket.m_Tokens -= 1.0;
    return true;
}

void CQueryRateLimiter::ForgetIdle(uint64_t NowMs)
{
    for (auto It = m_Buckets.begin(); It != m_Buckets.end();)
    {
        // The first test keeps a later stored timestamp from wrapping the subtraction into a huge
        // idle time.
        if (NowMs >= It->second.m_LastMs && NowMs - It->second.m_LastMs >= kForgetAfterMs)
            It = m_Buckets.erase(It);
        else
            ++It;
    }
}
