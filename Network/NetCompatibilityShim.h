// CNetCompatibilityShim: the packet routing layer the server derives from. It owns the transport,
// receives its events, checks and strips the 8-byte header of each game message and hands the
// message id and payload to ProcessPacket. Every event and every call happens on the main thread
// (ReceiveDatagram excepted, see CNetEvents).
// Lifecycle: a derived class must call StopNetwork() first thing in its destructor, so that no
// event or datagram reaches it half-destroyed; the shim's own destructor does it again.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Network/NetEvents.h"
#include "Network/NetSystem.h"

namespace Tarnwell3D
{
class Stream;
}

struct tPeerInfo
{
    void* peer;
    uintptr_t word; // always 0 on this path
};

class CNetCompatibilityShim : public CNetEvents
{
public:
    // Builds the ENet transport, without a socket until InitAsServer.
    CNetCompatibilityShim();
    // Takes ownership of the given transport (tests pass a fake one).
    explicit CNetCompatibilityShim(CNetSystem* transport);
    ~CNetCompatibilityShim() override;
    CNetCompatibilityShim(const CNetCompatibilityShim&) = delete;
    CNetCompatibilityShim& operator=(const CNetCompatibilityShim&) = delete;

    // Transport events. A connect on a peer that still carries a client record (its departure
    // was never completed) first runs OnPlayerDisconnect(peer, 6) and clears the record; a
    // disconnect runs OnPlayerDisconnect and then clears it.
    void DisconnectEvent(void* peer, uint32_t reason) override;
    bool ConnectEvent(void* peer) override;
    void PacketEvent(void* peer, size_t length, const void* data) override;
    // Datagrams beginning 0xFF 0xFF are never game traffic; they are dropped here until a
    // derived class answers them.
    bool ReceiveDatagram(CNetSocket* socket) override;

    // A checked game message; payload is positioned on its first byte and lives for the call.
    virtual void ProcessPacket(const tPeerInfo& peer, uint32_t id, Tarnwell3D::Stream* payload);
    // The result is not acted on by the transport.
    virtual bool OnPlayerConnect(void* peer);
    virtual void OnPlayerDisconnect(void* peer, uint32_t reason);

    bool InitAsServer(uint16_t port, const char* bindIP, bool multithreaded, size_t maxPeers);
    void UpdateNetwork();
    bool SendPacket(void* peer, Packet* packet, ePacketPriority priority, ePacketFlags flags, uint8_t channel);
    // Goes to admitted peers only: those that carry a client record.
    bool SendEveryonePacket(Packet* packet, ePacketPriority priority, ePacketFlags flags, uint8_t channel);
    void DisconnectPeer(void* peer, uint32_t reason);
    bool GetPeerIP(void* peer, CIPAddress& out);
    // The address without the port, cut to the buffer; false when it cannot be rendered.
    bool GetPeerIP(void* peer, char* buffer, size_t size);
    uint32_t GetLastPing(void* peer);

    // The client record hung on a peer (admission sets it, departure clears it).
    void SetPeerRecord(void* peer, void* record) { m_pNetSystem->SetPeerData(peer, record); }
    void* GetPeerRecord(void* peer) { return m_pNetSystem->GetPeerData(peer); }

    // Detaches the receiver and stops the network thread; nothing is delivered afterwards.
    void StopNetwork();
    CNetSystem* GetNetSystem() const { return m_pNetSystem; }

private:
    // Drops messages shorter than the header or without the magic, silently.
    void ProcessIncomingPacket(void* peer, Tarnwell3D::Stream* stream);

    CNetSystem* m_pNetSystem;
};
