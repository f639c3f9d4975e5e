// CConnectionQuota: how many connections a listener holds, told apart by state. Established ones
// (a logged-in operator) have a cap of their own; pending ones (not logged in yet) are capped per
// address and in all, so idle connections from one address cannot lock anyone else out. Not
// thread-safe: the owner calls it under its own lock.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>

class CConnectionQuota
{
public:
    struct tLimits
    {
        size_t m_MaxEstablished = 8;
        size_t m_MaxPendingPerAddress = 2;
        size_t m_MaxPending = 8;
    };

    CConnectionQuota();
    explicit CConnectionQuota(const tLimits& Limits) : m_Limits(Limits) {}

    // A new pending connection from the address; false, counting nothing, when a cap is reached.
    bool TryOpen(const std::string& Address);
    // Moves a pending connection to the established ones; false, changing nothing, when
    // m_MaxEstablished are established already.
    bool Establish(const std::string& Address);
    // A connection from the address has closed.
    void Close(const std::string& Address, bool bEstablished);
    void Clear();

    size_t GetPendingFrom(const std::string& Address) const;
    size_t GetEstablished() const { return m_Established; }
    // The most connections it ever lets be open at once.
    size_t GetCapacity() const { return m_Limits.m_MaxEstablished + m_Limits.m_MaxPending; }

private:
    tLimits m_Limits;
    std::unordered_map<std::string, size_t> m_PendingByAddress;
    size_t m_Pending = 0;
    size_t m_Established = 0;
};
