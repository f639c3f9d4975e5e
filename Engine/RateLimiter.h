// CRateLimiter: a token bucket for each of a fixed number of keys (client slots, say). A key may
// take Rate a second on average and up to Burst at once after a quiet spell. One owner thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Tarnwell3D
{

class CRateLimiter
{
public:
    explicit CRateLimiter(size_t Keys) : m_Buckets(Keys) {}

    // PerSecond 0 lets everything through. Buckets start (and restart) full.
    void SetRate(unsigned PerSecond, unsigned Burst);
    unsigned GetRate() const { return m_PerSecond; }
    // Takes one token of the key; false when its bucket is empty (or the key is out of range).
    bool Take(size_t Key, uint64_t NowMs);
    // The key's next owner starts with a full bucket.
    void Reset(size_t Key);

private:
    struct tBucket
    {
        bool m_bUsed = false;
        uint64_t m_LastMs = 0;
        uint64_t m_MilliTokens = 0; // thousandths of a token
    };

    unsigned m_PerSecond = 0;
    unsigned m_Burst = 0;
    std::vector<tBucket> m_Buckets;
};

} // namespace Tarnwell3D
