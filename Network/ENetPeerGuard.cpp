// CENetPeerGuard: the limits that keep one remote party from making the transport hold more than
// its share: half-open connections per address, message sizes per channel before and after
// admission, bytes held in incomplete messages per peer and in total, and the outgoing queue per
// peer.
#include "Network/ENetPeerGuard.h"

#include <algorithm>

#include "Engine/Context.h"
#include "Engine/LogThrottle.h"
#include "Network/ENetCommandScan.h"
#include "Network/IPAddress.h"
#include "Network/NetSystem.h"
#include "Network/Packet.h"

using Tarnwell3D::CLogThrottle;
using Tarnwell3D::Context;

// Channel 0 carries every reliable game message. The longest are network events, whose values a
// client script chooses; the server's own network events may be as long as anything the transport
// sends, so a client's may be too.
const size_t CENetPeerGuard::kGameChannelLimit = CNetSystem::kMaxMessageSize;
// Channel 1 carries sync: records together up to 1,200 bytes, or one longer record alone, and a
// record's size is a uint16. The largest: the header, the record count and one record of 65,535.
const size_t CENetPeerGuard::kSyncChannelLimit = PACKET_HEADER_SIZE + sizeof(uint16_t) + 0xFFFF;
// Channel 2 carries the GTA IV session relays: three uint16 and one datagram of the game's own
// session, which UDP over IPv4 keeps to 65,507 bytes.
const size_t CENetPeerGuard::kRelayChannelLimit = PACKET_HEADER_SIZE + 3 * sizeof(uint16_t) + 65507;

namespace
{
// Whether ENet will take the datagram as the peer's: the same checks ENet's parser makes, so a
// datagram forged from another address never gets a peer dropped.
bool IsFromPeer(const ENetHost* host, const ENetPeer& peer, const tENetHeader& header)
{
    if (peer.state == ENET_PEER_STATE_DISCONNECTED || peer.state == ENET_PEER_STATE_ZOMBIE)
        return false;
    if ((host->receivedAddress.host != peer.address.host || host->receivedAddress.port != peer.address.port) &&
        peer.address.host != ENET_HOST_BROADCAST)
        return false;
    return peer.outgoingPeerID >= ENET_PROTOCOL_MAXIMUM_PEER_ID || header.m_SessionId == peer.incomingSessionID;
}

// The range coder with the guard beside it, as the host's compressor context.
struct tGuardedCoder
{
    void* coder;
    CENetPeerGuard* guard;
};

size_t ENET_CALLBACK Compress(void* context, const ENetBuffer* in, size_t inCount, size_t inLimit, enet_uint8* out,
                              size_t outLimit)
{
    return enet_range_coder_compress(static_cast<tGuardedCoder*>(context)->coder, in, inCount, inLimit, out, outLimit);
}

size_t ENET_CALLBACK Decompress(void* context, const enet_uint8* in, size_t inLimit, enet_uint8* out, size_t outLimit)
{
    tGuardedCoder* guarded = static_cast<tGuardedCoder*>(context);
    const size_t length = enet_range_coder_decompress(guarded->coder, in, inLimit, out, outLimit);
    return length > 0 && !guarded->guard->OnDecompressed(out, length) ? 0 : length; // 0: ENet drops it
}

void ENET_CALLBACK DestroyCoder(void* context)
{
    tGuardedCoder* guarded = static_cast<tGuardedCoder*>(context);
    enet_range_coder_destroy(guarded->coder);
    delete guarded;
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

size_t CENetPeerGuard::GetChannelLimit(uint8_t channel, bool admitted)
{
    if (!admitted)
        return kMaxPreJoinMessageSize;
    switch (channel)
    {
    case kGameChannel:
        return kGameChannelLimit;
    case kSyncChannel:
        return kSyncChannelLimit;
    case kRelayChannel:
        return kRelayChannelLimit;
    default:
        return kMaxPreJoinMessageSize;
    }
}

bool CENetPeerGuard::CompressWithRangeCoder(ENetHost* host)
{
    void* coder = enet_range_coder_create();
    if (!coder)
        return false;
    ENetCompressor compressor;
    compressor.context = new tGuardedCoder{coder, this};
    compressor.compress = Compress;
    compressor.decompress = Decompress;
    compressor.destroy = DestroyCoder;
    enet_host_compress(host, &compressor); // the host destroys it with itself
    return true;
}

void CENetPeerGuard::Init(ENetHost* host, size_t maxMessageSize, size_t maxWaitingData)
{
    m_PeerCount = host->peerCount;
    m_Admitted.assign(m_PeerCount, false);
    m_Behind.reset(new std::atomic<bool>[m_PeerCount]);
    for (size_t i = 0; i < m_PeerCount; ++i)
        m_Behind[i] = false;
    m_MaxMessageSize = maxMessageSize;
    m_MaxWaitingData = maxWaitingData;
    m_pPeers = host->peers;
    m_pDatagramPeer = nullptr;
    m_Held = 0;
    m_Oversized.clear();
}

bool CENetPeerGuard::OnDatagram(ENetHost* host)
{
    SettleHeld();
    tENetHeader header;
    if (!ReadENetHeader(host->receivedData, host->receivedDataLength, host->checksum != nullptr, header))
        return false; // ENet drops it
    if (header.m_PeerId == ENET_PROTOCOL_MAXIMUM_PEER_ID)
        return RefuseConnectRequest(host);
    if (header.m_PeerId >= m_PeerCount || !IsFromPeer(host, host->peers[header.m_PeerId], header))
        return false; // ENet ignores it
    ENetPeer* peer = &host->peers[header.m_PeerId];
    m_pDatagramPeer = peer;
    m_DatagramPeerHeld = peer->totalWaitingData;

    // ENet knows no per-peer limits, but it parses one datagram at a time for one peer. It starts a
    // new message while the peer holds less than maximumWaitingData, each at most maximumPacketSize
    // long: with half the room left under the cap for each, the datagram cannot pass the cap however
    // many messages it starts.
    const bool admitted = m_Admitted[header.m_PeerId];
    const size_t share = (m_HeldLimit > m_Held ? m_HeldLimit - m_Held : 0) / 2;
    host->maximumPacketSize = std::min(admitted ? m_MaxMessageSize : kMaxPreJoinMessageSize, share);
    host->maximumWaitingData =
        std::min(admitted ? m_MaxWaitingData : 2 * kMaxPreJoinMessageSize, peer->totalWaitingData + share);
    if (header.m_bCompressed)
        return false; // OnDecompressed reads its commands
    return !AcceptMessages(host->receivedData + header.m_Size, host->receivedDataLength - header.m_Size);
}

bool CENetPeerGuard::OnDecompressed(const uint8_t* commands, size_t length)
{
    return !m_pDatagramPeer || AcceptMessages(commands, length);
}

bool CENetPeerGuard::AcceptMessages(const uint8_t* commands, size_t length)
{
    const bool admitted = m_Admitted[static_cast<size_t>(m_pDatagramPeer - m_pPeers)];
    tENetMessage longest = {};
    const bool fits = VisitENetMessages(commands, length,
                                        [&](const tENetMessage& message)
                                        {
                                            longest = message;
                                            return message.m_Length <= GetChannelLimit(message.m_Channel, admitted);
                                        });
    if (fits)
        return true;
    if (std::find(m_Oversized.begin(), m_Oversized.end(), m_pDatagramPeer) == m_Oversized.end())
    {
        const std::string address = AddressText(m_pDatagramPeer->address);
        CLogThrottle::Remote().Log(address.c_str(), Tarnwell3D::LOGTYPE_WARN,
                                   "Dropped the connection from %s: it sent a message of %zu bytes on channel %u "
                                   "(at most %zu there%s)",
                                   address.c_str(), longest.m_Length, static_cast<unsigned>(longest.m_Channel),
                                   GetChannelLimit(longest.m_Channel, admitted), admitted ? "" : " before joining");
        m_Oversized.push_back(m_pDatagramPeer);
    }
    return false;
}

void CENetPeerGuard::SettleHeld()
{
    if (!m_pDatagramPeer)
        return;
    const size_t now = m_pDatagramPeer->totalWaitingData;
    if (now >= m_DatagramPeerHeld)
        m_Held += now - m_DatagramPeerHeld;
    else
        m_Held -= std::min(m_Held, m_DatagramPeerHeld - now); // the datagram reset the peer
    m_pDatagramPeer = nullptr;
}

bool CENetPeerGuard::RefuseConnectRequest(ENetHost* host)
{
    // ENet would take a peer slot for it and hold it until it times out.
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
    m_pDatagramPeer = nullptr;                  // recounted below
    host->maximumPacketSize = m_MaxMessageSize; // ENet also checks it on every send
    host->maximumWaitingData = m_MaxWaitingData;
    drops.insert(drops.end(), m_Oversized.begin(), m_Oversized.end());
    m_Oversized.clear();
    size_t total = 0;
    for (size_t i = 0; i < m_PeerCount; ++i)
    {
        ENetPeer* peer = &host->peers[i];
        if (peer->state == ENET_PEER_STATE_DISCONNECTED)
            m_Admitted[i] = false; // the next connection in this slot starts unadmitted
        if (peer->state == ENET_PEER_STATE_DISCONNECTED || peer->totalWaitingData == 0 ||
            std::find(drops.begin(), drops.end(), peer) != drops.end())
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
    }
    MakeRoom(host, total, drops);
    m_Held = total;
}

void CENetPeerGuard::MakeRoom(ENetHost* host, size_t& total, std::vector<ENetPeer*>& drops)
{
    // Datagram by datagram the total stays under the cap, so the cap alone would end in every
    // peer's next message being refused. A datagram may start messages worth half the room left
    // (OnDatagram): with room for two of the largest, any peer can start one.
    while (total > 0 && total + 2 * m_MaxMessageSize > m_HeldLimit)
    {
        ENetPeer* largest = nullptr;
        for (size_t i = 0; i < m_PeerCount; ++i)
        {
            ENetPeer* peer = &host->peers[i];
            if (peer->state != ENET_PEER_STATE_DISCONNECTED && peer->totalWaitingData > 0 &&
                (!largest || peer->totalWaitingData > largest->totalWaitingData) &&
                std::find(drops.begin(), drops.end(), peer) == drops.end())
                largest = peer;
        }
        if (!largest)
            return;
        Context::LogWarn("Dropped the connection from %s: all connections together hold %zu bytes of unfinished "
                         "messages (at most %zu), this one the most",
                         AddressText(largest->address).c_str(), total, m_HeldLimit);
        drops.push_back(largest);
        total -= std::min(total, largest->totalWaitingData);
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
