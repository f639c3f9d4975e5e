// CNetSystem: the transport the server talks to game clients through, plus the arguments of
// every send. Peers are opaque handles owned by the transport; events reach a CNetEvents
// receiver. All calls are made from the main thread; a backend may service its socket on a
// thread of its own but delivers every event on the main thread inside Update().
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>

class CIPAddress;
class CNetEvents;
class Packet;

enum ePacketPriority : uint32_t
{
    PACKETPRIORITY_IMMEDIATE = 0,
    PACKETPRIORITY_HIGH = 1,
    PACKETPRIORITY_MEDIUM = 2,
    PACKETPRIORITY_LOW = 3,
};

enum ePacketFlags : uint32_t
{
    PACKETFLAG_NONE = 0,
    PACKETFLAG_RELIABLE = 1,
    PACKETFLAG_UNSEQUENCED = 2,
    PACKETFLAG_BROADCAST = 4, // the peer argument is ignored
};

inline ePacketFlags operator|(ePacketFlags a, ePacketFlags b)
{
    return static_cast<ePacketFlags>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}

// What the socket has carried since it opened (ENet's counters are 32-bit and wrap).
struct tNetTraffic
{
    uint32_t m_BytesIn = 0;
    uint32_t m_BytesOut = 0;
    uint32_t m_PacketsIn = 0;
    uint32_t m_PacketsOut = 0;
};

class CNetSystem
{
public:
    // The largest message either side may send; the transport refuses anything longer, and a
    // peer may hold at most a few of them in reassembly.
    static constexpr size_t kMaxMessageSize = 1024 * 1024;
    static constexpr size_t kMaxWaitingData = 4 * kMaxMessageSize;

    virtual ~CNetSystem() = default;

    // Asks the peer to leave gracefully once the messages already sent to it are out; the
    // disconnect event follows through Update(). Does nothing for a peer that is not connected.
    virtual void Disconnect(void* peer, uint32_t reason) = 0;
    // Delivers queued events and services the socket; once per main-loop frame.
    virtual void Update() = 0;

    // Copies the packet's bytes (the caller keeps the Packet). With PACKETFLAG_BROADCAST the
    // peer is ignored and the message goes to every admitted peer (see SetPeerData).
    // Returns false, and keeps nothing, when there is no socket, the peer is not connected or
    // the channel is beyond the peer's channels; a broadcast is true whenever a socket exists.
    virtual bool SendPacket(void* peer, Packet* packet, ePacketPriority priority, ePacketFlags flags,
                            uint8_t channel) = 0;
    // SendPacket to a null peer with PACKETFLAG_BROADCAST added.
    bool SendEveryonePacket(Packet* packet, ePacketPriority priority, ePacketFlags flags, uint8_t channel)
    {
        return SendPacket(nullptr, packet, priority, flags | PACKETFLAG_BROADCAST, channel);
    }

    // Fills the peer's IPv4 address and port; false for a null peer.
    virtual bool GetIPAddress(void* peer, CIPAddress& out) = 0;
    // Last measured round-trip time in milliseconds; 0xFFFFFFFF for a null peer.
    virtual uint32_t GetLastPing(void* peer) = 0;
    // The socket's traffic counters; false when there is no socket or the backend keeps none.
    virtual bool GetTraffic(tNetTraffic&) { return false; }

    // One word the server hangs on a peer: its client record once admitted, null before. A peer
    // with data counts as admitted and receives broadcasts. The word survives the peer's
    // disconnect event until the server clears it, so a reused peer handle can be recognised.
    virtual void SetPeerData(void* peer, void* data) = 0;
    virtual void* GetPeerData(void* peer) = 0;

    // Opens the listening socket with room for maxPeers connections at once; false when the bind
    // address or the socket cannot be had.
    virtual bool InitAsServer(uint16_t port, const char* bindIP, bool multithreaded, size_t maxPeers) = 0;
    // Who receives events; null stops delivery (the owner clears it before it goes away).
    virtual void SetEventReceiver(CNetEvents* receiver) = 0;
    // Stops servicing from any thread but the main one; events still queued stay deliverable.
    virtual void StopNetworkThread() = 0;

    // True when what was sent to the peer earlier is still waiting (its window is full or it has
    // stopped acknowledging), so state that is superseded soon is better not sent to it now. False
    // for an unknown peer or a backend that cannot tell. The answer may be a pass old.
    virtual bool IsPeerBehind(void* peer)
    {
        (void)peer;
        return false;
    }
    // The most bytes that may wait to be sent to one peer. Reliable messages are never thrown
    // away, so a peer past it is dropped (its disconnect event follows through Update()).
    virtual void SetPeerSendLimit(size_t bytes) { (void)bytes; }
    // Returns when there is traffic for Update() to handle or the time is up, whichever is first.
    virtual void WaitForTraffic(uint32_t timeoutMs)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
    }
};
