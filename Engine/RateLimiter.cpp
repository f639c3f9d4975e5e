// CRateLimiter: token buckets counted in thousandths of a token, refilled by elapsed milliseconds.
#include "Engine/RateLimiter.h"

namespace Tarnwell3D
{

void CRateLimiter::SetRate(unsigned PerSecond, unsigned Burst)
{
    m_PerSecond = PerSecond;
    m_Burst = Burst < 1 ? 1 : Burst;
    for (tBucket& Bucket : m_Buckets)
        Bucket = tBucket();
}

bool CRateLimiter::Take(size_t Key, uint64_t NowMs)
{
    if (m_PerSecond == 0)
        return true;
    if (Key >= m_Buckets.size())
        return false;
    tBucket& Bucket = m_Buckets[Key];
    const uint64_t Full = uint64_t(m_Burst) * 1000;
    if (!Bucket.m_bUsed)
    {
        Bucket.m_bUsed = true;
        Bucket.m_MilliTokens = Full;
    }
    else if (NowMs > Bucket.m_LastMs)
    {
        // One token is 1000 thousandths; PerSecond tokens a second is PerSecond thousandths a ms.
        const uint64_t Elapsed = NowMs - Bucket.m_LastMs;
        const uint64_t Refill = Elapsed >= Full ? Full : Elapsed * m_PerSecond;
        Bucket.m_MilliTokens = Bucket.m_MilliTokens + Refill >= Full ? Full : Bucket.m_MilliTokens + Refill;
    }
    Bucket.m_LastMs = NowMs;
    if (Bucket.m_MilliTokens < 1000)
        return false;
    Bucket.m_MilliTokens -= 1000;
    return true;
}

void CRateLimiter::Reset(size_t Key)
{
    if (Key < m_Buckets.size())
        m_Buckets[Key] = tBucket();
}

} // namespace Tarnwell3D
