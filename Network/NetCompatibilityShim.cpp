// Packet routing: transport events in, the game-message header checked and stripped, messages out.
#include "Network/NetCompatibilityShim.h"

#include "Engine/MemoryStream.h"
#include "Network/ENetSystem.h"
#include "Network/IPAddress.h"
#include "Network/Packet.h"

using Tarnwell3D::CMemoryStream;
using Tarnwell3D::Stream;
using Tarnwell3D::Strong;

namespace
{
// The reason departure gets when a peer reconnects before its old record was released.
constexpr uint32_t kReasonLeftWithoutReason = 6;

// The value is assembled byte by byte as little-endian, independent of host order: bytes 01 00 00
// 00 give 1. Fewer than 4 bytes fails.
bool ReadUInt32(Stream* stream, uint32_t& value)
{
    unsigned char bytes[4];
    if (stream->Read(bytes, 4) != 4)
        return false;
    // The top byte is widened before the 24-bit shift, because a byte promoted to int and shifted
    // that far can exceed a signed int.
    value = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    return true;
}
} // namespace

// The default transport gets this as its event receiver at construction. The shim owns it and
// deletes it in its destructor.
CNetCompatibilityShim::CNetCompatibilityShim() : m_pNetSystem(new CENetSystem(this)) {}

// The given transport is dereferenced at once, so it must not be null. From here on the shim owns
// it.
CNetCompatibilityShim::CNetCompatibilityShim(CNetSystem* transport) : m_pNetSystem(transport)
{
    m_pNetSystem->SetEventReceiver(this);
}

CNetCompatibilityShim::~CNetCompatibilityShim()
{
    // The transport is stopped before it is deleted, so no event reaches this object during
    // teardown. Repeating the call after a derived destructor made it runs the same two steps
    // again.
    StopNetwork();
    delete m_pNetSystem;
}

void CNetCompatibilityShim::StopNetwork()
{
    m_pNetSystem->SetEventReceiver(nullptr);
    m_pNetSystem->StopNetworkThread();
}

bool CNetCompatibilityShim::ConnectEvent(void* peer)
{
    // A record still attached on a fresh connect means the handle was reused before the old
    // departure was completed. The old player is removed with reason 6 before the new one is
    // admitted.
    if (GetPeerRecord(peer))
    {
        OnPlayerDisconnect(peer, kReasonLeftWithoutReason);
        SetPeerRecord(peer, nullptr);
    }
    return OnPlayerConnect(peer);
}

void CNetCompatibilityShim::DisconnectEvent(void* peer, uint32_t reason)
{
    OnPlayerDisconnect(peer, reason);
    // OnPlayerDisconnect runs while the record is still attached, so derived code can still read
    // it there.
    SetPeerRecord(peer, nullptr); // the peer handle may be reused by the next connection
}

void CNetCompatibilityShim::PacketEvent(void* peer, size_t length, const void* data)
{
    // The stream wraps the borrowed bytes and lives only for this call. Adopt takes the reference
    // that new created.
    Strong<Stream> stream = Strong<Stream>::Adopt(new CMemoryStream(data, length));
    ProcessIncomingPacket(peer, stream);
}

void CNetCompatibilityShim::ProcessIncomingPacket(void* peer, Stream* stream)
{
    uint32_t magic;
    uint32_t id;
    // Short-circuit order matters: the id is read only after the magic matched. A message shorter
    // than 8 bytes, or with another magic, ends here without any reply.
    if (!ReadUInt32(stream, magic) || magic != PACKET_MAGIC || !ReadUInt32(stream, id))
        return;
    // The stream now stands at the payload's first byte; the peer word is always 0 on this path.
    ProcessPacket(tPeerInfo{peer, 0}, id, stream);
}

bool CNetCompatibilityShim::ReceiveDatagram(CNetSocket* socket)
{
    (void)socket;
    // Returning true consumes every 0xFF 0xFF datagram, so none reaches the game transport's
    // parser.
    return true;
}

// The default hooks do nothing; the server's derived class supplies the behaviour.
void CNetCompatibilityShim::ProcessPacket(const tPeerInfo& peer, uint32_t id, Stream* payload)
{
    (void)peer;
    (void)id;
    (void)payload;
}

bool CNetCompatibilityShim::OnPlayerConnect(void* peer)
{
    (void)peer;
    return true;
}

void CNetCompatibilityShim::OnPlayerDisconnect(void* peer, uint32_t reason)
{
    (void)peer;
    (void)reason;
}

bool CNetCompatibilityShim::InitAsServer(uint16_t port, const char* bindIP, bool multithreaded, size_t maxPeers)
{
    return m_pNetSystem->InitAsServer(port, bindIP, multithreaded, maxPeers);
}

void CNetCompatibilityShim::UpdateNetwork()
{
    m_pNetSystem->Update();
}

bool CNetCompatibilityShim::SendPacket(void* peer, Packet* packet, ePacketPriority priority, ePacketFlags flags,
                                       uint8_t channel)
{
    return m_pNetSystem->SendPacket(peer, packet, priority, flags, channel);
}

bool CNetCompatibilityShim::SendEveryonePacket(Packet* packet, ePacketPriority priority, ePacketFlags flags,
                                               uint8_t channel)
{
    // A broadcast reaches only peers that carry a client record, so peers still being admitted
    // miss it.
    return m_pNetSystem->SendEveryonePacket(packet, priority, flags, channel);
}

void CNetCompatibilityShim::DisconnectPeer(void* peer, uint32_t reason)
{
    m_pNetSystem->Disconnect(peer, reason);
}

bool CNetCompatibilityShim::GetPeerIP(void* peer, CIPAddress& out)
{
    return m_pNetSystem->GetIPAddress(peer, out);
}

bool CNetCompatibilityShim::GetPeerIP(void* peer, char* buffer, size_t size)
{
    CIPAddress address;
    // This is false when the transport has no address for the peer or the text cannot be written.
    // The port is left out.
    return m_pNetSystem->GetIPAddress(peer, address) && address.ToString(buffer, size, false);
}

uint32_t CNetCompatibilityShim::GetLastPing(void* peer)
{
    return m_pNetSystem->GetLastPing(peer);
}
