// CENetSystem: the transport on ENet (one UDP socket, up to 255 channels, range-coder
// compression). The server owns it through CNetCompatibilityShim. All public calls come from
// the main thread. In multithreaded mode a thread named "NetworkThread" services the host while
// at least one peer is connected: it queues events for Update() and sends what SendPacket
// queued. Every ENet call happens under the host lock; the two queues have locks of their own.
#pragma once

#include <atomic>
#include <enet/enet.h>
#include <memory>
#include <vector>

#include "Engine/Lockable.h"
#include "Engine/Signalable.h"
#include "Engine/Thread.h"
#include "Network/ENetPeerGuard.h"
#include "Network/NetSystem.h"

class CENetSystem : public CNetSystem
{
public:
    // The receiver is borrowed; clear it with SetEventReceiver(nullptr) before it goes away.
    explicit CENetSystem(CNetEvents* receiver);
    // Stops the thread, sends what is still queued, then closes the socket without notifying
    // the peers.
    ~CENetSystem() override;
    CENetSystem(const CENetSystem&) = delete;
    CENetSystem& operator=(const CENetSystem&) = delete;

    void Disconnect(void* peer, uint32_t reason) override;
    void Update() override;
    bool SendPacket(void* peer, Packet* packet, ePacketPriority priority, ePacketFlags flags, uint8_t channel) override;
    bool GetIPAddress(void* peer, CIPAddress& out) override;
    bool GetTraffic(tNetTraffic& out) override;
    uint32_t GetLastPing(void* peer) override;
    void SetPeerData(void* peer, void* data) override;
    void* GetPeerData(void* peer) override;
    bool IsPeerBehind(void* peer) override;
    void SetPeerSendLimit(size_t bytes) override;
    void WaitForTraffic(uint32_t timeoutMs) override;

    // Listens on bindIP (any address when null or empty; a host name or a dotted quad) and
    // port (0 picks a free one), with maxPeers slots (at most ENet's limit). False, with no
    // socket, when either cannot be had. Call once.
    bool InitAsServer(uint16_t port, const char* bindIP, bool multithreaded, size_t maxPeers) override;
    void SetEventReceiver(CNetEvents* receiver) override;
    void StopNetworkThread() override;

    // What all peers together may hold in messages still being gathered (tests lower it).
    void SetHeldLimit(size_t bytes);
    // The socket's receive buffer as the kernel reports it; 0 without a socket.
    int GetReceiveBufferSize() const;
    // The port the socket is bound to; 0 without a socket.
    uint16_t GetPort() const;
    bool IsThreadRunning() const { return m_pThread != nullptr; }
    int GetConnectedCount() const { return m_ConnectedPeers; }

private:
    // One connection as the main thread knows it; indexed like the host's peer array.
    struct tPeerSlot
    {
        void* data = nullptr;
        uint32_t connectId = 0;
        size_t channelCount = 0;
        bool connected = false;
    };
    // An ENet peer together with the connection it held when the message was addressed, so a
    // message never reaches a later connection that reuses the peer.
    struct tTarget
    {
        ENetPeer* peer;
        uint32_t connectId;
    };
    // A message (or, with a null packet, a graceful disconnect) waiting to be handed to ENet.
    struct tPendingPacket
    {
        ePacketPriority priority; // carried, never acted on: order is send order
        ePacketFlags flags;
        uint8_t channel;
        std::vector<tTarget> targets;
        ENetPacket* packet;
        uint32_t reason;
        bool unadmitted;    // a disconnect of a peer that never became a client
        bool countedUnsent; // an unreliable message counted in m_UnsentState for each target
    };
    // An ENet event with what the main thread needs to know about the connection behind it.
    struct tThreadEvent
    {
        ENetEventType type;
        ENetPeer* peer;
        uint32_t data;
        ENetPacket* packet;
        uint32_t connectId;
        size_t channelCount;
    };

    static int InterceptCallback(ENetHost* host, ENetEvent* event);
    static int ThreadEntry(Tarnwell3D::Thread* thread, void* system);

    bool InitNetworkThread();
    void ThreadMain();
    // REQUIRES: host lock held. Appends the events ENet has ready, reading the socket until it is
    // empty or the pass's time budget is spent.
    void DrainEvents(std::vector<tThreadEvent>& out);
    // REQUIRES: host lock held. Whether a datagram waits on the socket.
    bool SocketHasData() const;
    // Blocks until a datagram waits on the socket or the time is up. REQUIRES: a host.
    void WaitOnSocket(uint32_t timeoutMs);
    // REQUIRES: host lock held. Resets the peers the guard gave up on and queues a disconnect
    // event for each.
    void DropPeers(const std::vector<ENetPeer*>& drops, std::vector<tThreadEvent>& out);
    void ProcessEvent(tThreadEvent& event);
    // Takes out and delivers what the thread queued; returns whether there was anything.
    bool DeliverThreadEvents();
    // REQUIRES: host lock held.
    void ProcessPendingPackets();
    // REQUIRES: host lock held. Hands the entry to every target that still holds the connection
    // it was addressed to; frees the packet when no peer took it. Returns the peers that took it.
    int SendPending(tPendingPacket& pending);
    // With a thread, queues the entry (true); without, sends at once (true when a peer took it).
    bool Dispatch(tPendingPacket&& pending);
    void ClearThreadEvents();
    void ClearPendingPackets();
    // Takes an unreliable entry out of its targets' unsent counts, once it leaves the queue.
    void ReleaseUnsent(tPendingPacket& pending);

    tPeerSlot* GetSlot(void* peer);
    // The peer's place in the host's peer array, which the slots and counts share. REQUIRES: a
    // peer of this host.
    size_t PeerIndex(const ENetPeer* peer) const;
    // The targets of a broadcast: admitted, connected peers.
    void CollectAdmitted(std::vector<tTarget>& targets);

    CNetEvents* m_pReceiver;
    ENetHost* m_pHost = nullptr;
    bool m_bMultithreaded = false;
    std::unique_ptr<Tarnwell3D::Thread> m_pThread;
    Tarnwell3D::Signalable m_StopThread;

    std::vector<tThreadEvent> m_ThreadEvents;
    Tarnwell3D::CLockable m_ThreadEventLock;
    Tarnwell3D::Signalable m_ThreadEventsWaiting;

    std::vector<tPendingPacket> m_PendingPackets;
    Tarnwell3D::CLockable m_PendingLock;
    Tarnwell3D::Signalable m_PendingWaiting;

    Tarnwell3D::CLockable m_HostLock;
    CENetPeerGuard m_Guard; // under the host lock
    int m_ConnectedPeers = 0;
    std::vector<tPeerSlot> m_PeerSlots; // main thread only
    // Per peer, unreliable messages queued for the thread and not yet handed to ENet. The thread
    // may fall behind what the main thread produces; a peer whose last state has not left yet is
    // reported behind, so the sync pass skips it instead of queueing stale state behind it.
    std::unique_ptr<std::atomic<uint32_t>[]> m_UnsentState;
};
