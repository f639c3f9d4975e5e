// CENetPeerGuard: the limits that keep one remote party from making the transport hold more than
// its share: half-open connections per address, message sizes before and after admission, bytes
// held in incomplete messages per peer and in total, and the outgoing queue per peer.
#include "Network/ENetPeerGuard.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>

#include "Engine/Context.h"
#include "Network/IPAddress.h"

using Tarnwell3D::Context;

namespace
{
// The peer id as ENet writes it in every datagram's header, without its flag and session bits.
bool ReadHeaderPeerId(const ENetHost* host, uint16_t& peerId)
{
    if (host->receivedDataLength < sizeof(uint16_t))
        return false;
    uint16_t field;
    std::memcpy(&field, host->receivedData, sizeof(field));
    peerId = ntohs(field) & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
    return true;
}

// Milliseconds from then to now on ENet's wrapping 32-bit clock; negative when then is later.
int32_t Elapsed(uint32_t now, uint32_t then)
{
    return static_cast<int32_t>(now - then);
}

std::string AddressText(const ENetAddress& address)
{
    char text[64];
    if (!CIPAddress::FromIPv4(address.host, address.port).ToString(text, sizeof(text), false))
        return "an unprintable address";
    return text;
}
} // namespace

void CENetPeerGuard::Init(ENetHost* host, size_t maxMessageSize, size_t maxWaitingData)
{
    m_PeerCount = host->peerCount;
    m_Admitted.assign(m_PeerCount, false);
    m_Behind.reset(new std::atomic<bool>[m_PeerCount]);
    for (size_t i = 0; i < m_PeerCount; ++i)
        m_Behind[i] = false;
    m_MaxMessageSize = maxMessageSize;
    m_MaxWaitingData = maxWaitingData;
}

bool CENetPeerGuard::OnDatagram(ENetHost* host)
{
    uint16_t peerId;
    if (!ReadHeaderPeerId(host, peerId))
        return false; // ENet drops it
    if (peerId < m_PeerCount)
    {
        // ENet knows no per-peer limits, but it parses one datagram at a time for one peer.
        const bool admitted = m_Admitted[peerId];
        host->maximumPacketSize = admitted ? m_MaxMessageSize : kMaxPreJoinMessageSize;
        host->maximumWaitingData = admitted ? m_MaxWaitingData : 2 * kMaxPreJoinMessageSize;
        return false;
    }
    if (peerId != ENET_PROTOCOL_MAXIMUM_PEER_ID)
        return false; // no such peer: ENet ignores it

    // A connection request. ENet would take a peer slot for it and hold it until it times out.
    const ENetAddress& sender = host->receivedAddress;
    size_t waiting = 0;
    for (size_t i = 0; i < m_PeerCount; ++i)
    {
        const ENetPeer& peer = host->peers[i];
        if (peer.state != ENET_PEER_STATE_DISCONNECTED && !m_Admitted[i] && peer.address.host == sender.host)
            ++waiting;
    }
    if (waiting < kMaxUnadmittedPerAddress)
        return false;
    uint32_t refused = 0;
    if (ShouldLog(sender.host, enet_time_get(), refused))
        Context::LogWarn("CONNECT: %s refused: %zu connections from that address are still joining (%u refused "
                         "since the last warning)",
                         AddressText(sender).c_str(), waiting, refused);
    return true;
}

bool CENetPeerGuard::ShouldLog(uint32_t address, uint32_t now, uint32_t& refusedSince)
{
    auto found = m_Logged.find(address);
    if (found == m_Logged.end())
    {
        if (m_Logged.size() >= kMaxLoggedAddresses)
            m_Logged.clear(); // many addresses at once: start over rather than grow
        m_Logged[address] = {now, 0};
        return true;
    }
    tLogState& state = found->second;
    if (Elapsed(now, state.lastLog) < static_cast<int32_t>(kLogIntervalMs))
    {
        ++state.refused;
        return false;
    }
    refusedSince = state.refused + 1;
    state = {now, 0};
    return true;
}

void CENetPeerGuard::CheckIncoming(ENetHost* host, std::vector<ENetPeer*>& drops)
{
    host->maximumPacketSize = m_MaxMessageSize; // ENet also checks it on every send
    host->maximumWaitingData = m_MaxWaitingData;
    size_t total = 0;
    ENetPeer* largest = nullptr;
    for (size_t i = 0; i < m_PeerCount; ++i)
    {
        ENetPeer* peer = &host->peers[i];
        if (peer->state == ENET_PEER_STATE_DISCONNECTED)
            m_Admitted[i] = false; // the next connection in this slot starts unadmitted
        if (peer->state == ENET_PEER_STATE_DISCONNECTED || peer->totalWaitingData == 0)
            continue;
        const size_t cap = m_Admitted[i] ? m_MaxWaitingData : 2 * kMaxPreJoinMessageSize;
        if (peer->totalWaitingData >= cap)
        {
            Context::LogWarn("Dropped the connection from %s: it holds %zu bytes of unfinished messages (at most %zu)",
                             AddressText(peer->address).c_str(), peer->totalWaitingData, cap);
            drops.push_back(peer);
            continue;
        }
        total += peer->totalWaitingData;
        if (!largest || peer->totalWaitingData > largest->totalWaitingData)
            largest = peer;
    }
    if (largest && total > m_HeldLimit)
    {
        Context::LogWarn("Dropped the connection from %s: all connections together hold %zu bytes of unfinished "
                         "messages (at most %zu), this one the most",
                         AddressText(largest->address).c_str(), total, m_HeldLimit);
        drops.push_back(largest); // one per service call; the next call sees the rest
    }
}

size_t CENetPeerGuard::OutgoingBytes(ENetPeer* peer) const
{
    size_t bytes = peer->reliableDataInTransit;
    for (ENetListIterator it = enet_list_begin(&peer->outgoingCommands);
         it != enet_list_end(&peer->outgoingCommands) && bytes <= m_SendLimit; it = enet_list_next(it))
        bytes += reinterpret_cast<ENetOutgoingCommand*>(it)->fragmentLength + sizeof(ENetOutgoingCommand);
    return bytes;
}

void CENetPeerGuard::CheckOutgoing(ENetHost* host, std::vector<ENetPeer*>& drops)
{
    for (size_t i = 0; i < m_PeerCount; ++i)
    {
        ENetPeer* peer = &host->peers[i];
        if (peer->state != ENET_PEER_STATE_CONNECTED)
        {
            m_Behind[i] = false;
            continue;
        }
        // After a flush only what the peer's window holds back is still queued.
        const bool queued = !enet_list_empty(&peer->outgoingCommands);
        const bool silent = Elapsed(host->serviceTime, peer->lastReceiveTime) > static_cast<int32_t>(kSilentMs);
        m_Behind[i] = queued || silent;
        if (!queued && peer->reliableDataInTransit <= m_SendLimit)
            continue;
        const size_t bytes = OutgoingBytes(peer);
        if (bytes <= m_SendLimit)
            continue;
        Context::LogWarn("Dropped the connection from %s: more than %zu bytes wait to be sent to it",
                         AddressText(peer->address).c_str(), m_SendLimit);
        drops.push_back(peer);
    }
}

bool CENetPeerGuard::IsBehind(size_t index) const
{
    return index < m_PeerCount && m_Behind[index];
}
