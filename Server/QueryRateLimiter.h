// CQueryRateLimiter: how many server-query answers each source address may receive, so that the
// game port cannot be used to flood a forged sender with answers. A token bucket per IPv4 address
// and a bounded table. Not locked: the query handler calls it under its own mutex.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>

class CQueryRateLimiter
{
public:
    static constexpr double kBurst = 8.0;            // answers an address may get at once
    static constexpr double kPerSecond = 4.0;        // sustained answers per second per address
    static constexpr size_t kMaxAddresses = 4096;    // addresses remembered at once
    static constexpr uint64_t kForgetAfterMs = 5000; // an address idle this long starts over

    // True when an answer to Address (network order) may go out at NowMs; takes one token if so.
    bool Allow(uint32_t Address, uint64_t NowMs);
    size_t GetTrackedCount() const { return m_Buckets.size(); }

private:
    struct tBucket
    {
        double m_Tokens;
        uint64_t m_LastMs;
    };

    // Drops the addresses idle for kForgetAfterMs; their buckets would be full again anyway.
    void ForgetIdle(uint64_t NowMs);

    std::unordered_map<uint32_t, tBucket> m_Buckets;
};
