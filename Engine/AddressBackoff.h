// CAddressBackoff: how long an address must wait before its next password attempt. Each failure
// in a row doubles the wait (from kFirstDelayMs up to kMaxDelayMs); a success clears it. Addresses
// quiet for kForgetMs are forgotten, and the table never holds more than kMaxAddresses (the
// oldest go first). One owner thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace Tarnwell3D
{

class CAddressBackoff
{
public:
    static constexpr uint64_t kFirstDelayMs = 1000;
    static constexpr uint64_t kMaxDelayMs = 60000;
    static constexpr uint64_t kForgetMs = 10 * 60000;
    static constexpr size_t kMaxAddresses = 1024;

    // Whether the address may try now; when not, Wait holds the milliseconds left.
    bool MayTry(const std::string& Address, uint64_t NowMs, uint64_t& WaitMs) const;
    // A failed attempt: the next one waits twice as long as the last wait.
    void Fail(const std::string& Address, uint64_t NowMs);
    void Succeed(const std::string& Address) { m_Addresses.erase(Address); }
    // The failures in a row of the address (0 when unknown).
    unsigned GetFailures(const std::string& Address) const;

private:
    struct tEntry
    {
        unsigned m_Failures = 0;
        uint64_t m_NextTryMs = 0;
        uint64_t m_LastFailureMs = 0;
    };

    void Prune(uint64_t NowMs);

    std::unordered_map<std::string, tEntry> m_Addresses;
};

} // namespace Tarnwell3D
