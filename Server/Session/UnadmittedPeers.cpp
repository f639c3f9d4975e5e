// CUnadmittedPeers: counting the silent connections per address and handing back those that
// stayed silent too long.
#include "Server/Session/UnadmittedPeers.h"

bool CUnadmittedPeers::Add(void* pPeer, const std::string& Address, uint64_t NowMs)
{
    Remove(pPeer); // a handle that left comes back for a new connection
    size_t& Count = m_CountByAddress[Address];
    if (Count >= kMaxPerAddress)
        return false;
    ++Count;
    m_Peers[pPeer] = {Address, NowMs};
    return true;
}

void CUnadmittedPeers::Remove(void* pPeer)
{
    auto Found = m_Peers.find(pPeer);
    if (Found == m_Peers.end())
        return;
    auto Count = m_CountByAddress.find(Found->second.m_Address);
    if (--Count->second == 0)
        m_CountByAddress.erase(Count);
    m_Peers.erase(Found);
}

std::vector<void*> CUnadmittedPeers::TakeExpired(uint64_t NowMs)
{
    std::vector<void*> Expired;
    for (const auto& Entry : m_Peers)
        if (NowMs - Entry.second.m_Since >= kConnectMessageTimeoutMs)
            Expired.push_back(Entry.first);
    for (void* pPeer : Expired)
        Remove(pPeer);
    return Expired;
}
