// CQueryRateLimiter: how many server-query answers go out, so that the game port cannot be used to
// flood a forged sender with answers. A token bucket per IPv4 address, in a bounded table that
// evicts the address that asked least recently, and one bucket for all answers together: senders
// from however many addresses can neither lock others out nor raise the total past the global
// rate. Not locked: the query handler calls it under its own mutex.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>

class CQueryRateLimiter
{
public:
    static constexpr double kBurst = 8.0;             // answers an address may get at once
    static constexpr double kPerSecond = 4.0;         // sustained answers per second per address
    static constexpr double kGlobalBurst = 400.0;     // answers to everyone at once
    static constexpr double kGlobalPerSecond = 200.0; // sustained answers per second to everyone
    static constexpr size_t kMaxAddresses = 4096;     // addresses remembered at once

    // True when an answer to Address (network order) may go out at NowMs; takes a token from the
    // address's bucket and from the global one if so.
    bool Allow(uint32_t Address, uint64_t NowMs);
    size_t GetTrackedCount() const { return m_Buckets.size(); }

private:
    struct tBucket
    {
        double m_Tokens;
        uint64_t m_LastMs;
    };
    struct tAddressBucket
    {
        tBucket m_Bucket;
        std::list<uint32_t>::iterator m_Age;
    };

    // Adds what the time since the last refill earned, up to the burst. A clock going backwards
    // refills nothing.
    static void Refill(tBucket& Bucket, uint64_t NowMs, double Burst, double PerSecond);
    // The address's bucket, made full (evicting the least recent address when the table is full)
    // for an address not in the table; marked as the most recent either way.
    tBucket& Touch(uint32_t Address, uint64_t NowMs);

    std::unordered_map<uint32_t, tAddressBucket> m_Buckets;
    std::list<uint32_t> m_ByAge; // least recently asking first
    tBucket m_Global{kGlobalBurst, 0};
};
