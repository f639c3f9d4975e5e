// CUnadmittedPeers: the transport connections that have not yet sent their connect message, with
// the address and time each arrived. Admission uses it to hold any one address to a few such
// connections and to drop those that stay silent, so idle connections cannot fill the server's
// peer slots. Owned by the admission; main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class CUnadmittedPeers
{
public:
    static constexpr size_t kMaxPerAddress = 4;
    static constexpr uint64_t kConnectMessageTimeoutMs = 5000;

    // Records a new connection; false, recording nothing, when its address already holds
    // kMaxPerAddress of them.
    bool Add(void* pPeer, const std::string& Address, uint64_t NowMs);
    // The connection spoke or left; nothing happens for one that is not recorded.
    void Remove(void* pPeer);
    // Takes out the connections recorded longer than the timeout ago.
    std::vector<void*> TakeExpired(uint64_t NowMs);

private:
    struct tEntry
    {
        std::string m_Address;
        uint64_t m_Since;
    };
    std::unordered_map<void*, tEntry> m_Peers;
    std::unordered_map<std::string, size_t> m_CountByAddress;
};
