// The ENet transport: host, peers, channels, compression and the optional network thread.
#include "Network/ENetSystem.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <sys/socket.h>

#include "Engine/Context.h"
#include "Network/IPAddress.h"
#include "Network/NetEvents.h"
#include "Network/Packet.h"

using Tarnwell3D::CLockable;
using Tarnwell3D::Context;

// The intercept callback gets no user pointer, so each service pass publishes its transport
// here first. Per thread, because tests and tools may service several hosts at once.
thread_local CENetSystem* g_pENet = nullptr;

namespace
{
std::once_flag g_ENetInit;

constexpr unsigned kThreadWaitMs = 1;   // the longest a queued message waits for the thread
constexpr unsigned kDrainBudgetMs = 20; // per pass, on whichever thread services the socket
constexpr enet_uint32 kRefusedPeerTimeoutMs = 2000;

// Moves everything queued by the other thread out from under the queue's lock and clears its
// signal, so the items can be handled without holding the lock.
template <typename T> std::vector<T> TakeQueued(std::vector<T>& queue, CLockable& lock, Tarnwell3D::Signalable& waiting)
{
    std::vector<T> taken;
    CLockable::CLock hold(lock);
    taken.swap(queue);
    waiting.Reset();
    return taken;
}

// A datagram from the host's socket, valid while ENet is inside its receive step.
class CENetSocket : public CNetSocket
{
public:
    explicit CENetSocket(ENetHost* host) : m_pHost(host) {}

    const void* GetData(size_t& length) override
    {
        length = m_pHost->receivedDataLength;
        return m_pHost->receivedData;
    }

    int Send(Packet* packet) override
    {
        if (!packet)
            return -1;
        ENetBuffer buffer;
        buffer.data = packet->GetData();
        buffer.dataLength = static_cast<size_t>(packet->GetLength());
        return enet_socket_send(m_pHost->socket, &m_pHost->receivedAddress, &buffer, 1);
    }

    bool GetSenderIPv4(uint32_t& address) override
    {
        address = m_pHost->receivedAddress.host; // ENet keeps it in network order
        return true;
    }

private:
    ENetHost* m_pHost;
};

// Room for a few passes of everything 127 clients send (sync, acknowledgements) and the server
// answers, so a busy pass or a burst loses nothing in the kernel.
constexpr int kSocketBufferBytes = 8 * 1024 * 1024;

// Asks for the buffer size, past the system's cap where the process may (root); returns the size
// the kernel granted (Linux reports twice what it keeps for its own bookkeeping).
int SizeSocketBuffer(int socket, int option, int forceOption)
{
    int size = kSocketBufferBytes;
    if (setsockopt(socket, SOL_SOCKET, forceOption, &size, sizeof(size)) != 0)
        setsockopt(socket, SOL_SOCKET, option, &size, sizeof(size));
    socklen_t length = sizeof(size);
    if (getsockopt(socket, SOL_SOCKET, option, &size, &length) != 0)
        return 0;
    return size;
}

enet_uint32 ToENetFlags(ePacketFlags flags)
{
    // State sent unreliably is superseded soon; above the datagram size ENet would otherwise
    // send it as reliable fragments, queued behind the window like any reliable message.
    enet_uint32 result = (flags & PACKETFLAG_RELIABLE) ? 0 : ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT;
    if (flags & PACKETFLAG_RELIABLE)
        result |= ENET_PACKET_FLAG_RELIABLE;
    if (flags & PACKETFLAG_UNSEQUENCED)
        result |= ENET_PACKET_FLAG_UNSEQUENCED;
    return result;
}
} // namespace

CENetSystem::CENetSystem(CNetEvents* receiver) : m_pReceiver(receiver)
{
    std::call_once(g_ENetInit, [] { enet_initialize(); });
    g_pENet = this;
}

CENetSystem::~CENetSystem()
{
    StopNetworkThread();
    if (m_pHost)
    {
        CLockable::CLock lock(m_HostLock);
        ProcessPendingPackets();
        enet_host_flush(m_pHost);
    }
    ClearThreadEvents();
    ClearPendingPackets();
    if (m_pHost)
        enet_host_destroy(m_pHost); // resets every peer silently and frees the compressor
    if (g_pENet == this)
        g_pENet = nullptr;
}

bool CENetSystem::InitAsServer(uint16_t port, const char* bindIP, bool multithreaded, size_t maxPeers)
{
    if (m_pHost)
        return false;
    m_bMultithreaded = multithreaded;

    ENetAddress address;
    address.host = ENET_HOST_ANY;
    address.port = port;
    if (bindIP && *bindIP && enet_address_set_host(&address, bindIP) != 0) // lookup, then dotted quad
        return false;

    // Every slot can be held by a connection that never says who it is, so there are only as many as
    // the server can use; and no peer may make ENet gather more than the largest message for it.
    const size_t peers = std::min<size_t>(std::max<size_t>(maxPeers, 1), ENET_PROTOCOL_MAXIMUM_PEER_ID);
    ENetHost* host = enet_host_create(&address, peers, ENET_PROTOCOL_MAXIMUM_CHANNEL_COUNT, 0, 0);
    if (!host)
        return false;
    host->maximumPacketSize = kMaxMessageSize;
    host->maximumWaitingData = kMaxWaitingData;
    host->intercept = InterceptCallback;
    if (!m_Guard.CompressWithRangeCoder(host))
    {
        enet_host_destroy(host);
        return false;
    }
    const int received = SizeSocketBuffer(host->socket, SO_RCVBUF, SO_RCVBUFFORCE);
    const int sent = SizeSocketBuffer(host->socket, SO_SNDBUF, SO_SNDBUFFORCE);
    Context::Log("Game socket buffers: %d KiB to receive, %d KiB to send", received / 2048, sent / 2048);
    CLockable::CLock lock(m_HostLock);
    m_pHost = host;
    m_PeerSlots.assign(host->peerCount, tPeerSlot());
    m_UnsentState.reset(new std::atomic<uint32_t>[host->peerCount]);
    for (size_t i = 0; i < host->peerCount; ++i)
        m_UnsentState[i] = 0;
    m_Guard.Init(host, kMaxMessageSize, kMaxWaitingData);
    return true;
}

void CENetSystem::SetEventReceiver(CNetEvents* receiver)
{
    CLockable::CLock lock(m_HostLock); // the intercept reads it under this lock
    m_pReceiver = receiver;
}

uint16_t CENetSystem::GetPort() const
{
    if (!m_pHost)
        return 0;
    ENetAddress address;
    if (enet_socket_get_address(m_pHost->socket, &address) != 0)
        return 0;
    return address.port;
}

int CENetSystem::GetReceiveBufferSize() const
{
    int size = 0;
    socklen_t length = sizeof(size);
    if (!m_pHost || getsockopt(m_pHost->socket, SOL_SOCKET, SO_RCVBUF, &size, &length) != 0)
        return 0;
    return size;
}

int CENetSystem::InterceptCallback(ENetHost* host, ENetEvent* event)
{
    (void)event;
    CENetSystem* self = g_pENet;
    if (!self || self->m_pHost != host)
        return 0;
    if (host->receivedDataLength < 2 || host->receivedData[0] != 0xFF || host->receivedData[1] != 0xFF)
        return self->m_Guard.OnDatagram(host) ? 1 : 0;
    if (!self->m_pReceiver)
        return 0;
    CENetSocket socket(host);
    return self->m_pReceiver->ReceiveDatagram(&socket) ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Servicing

void CENetSystem::Update()
{
    // Whatever the thread queued before it stopped is older than anything serviced below.
    bool delivered;
    do
        delivered = DeliverThreadEvents();
    while (delivered && !m_pThread);
    if (m_pThread)
        return;

    std::vector<tThreadEvent> events;
    {
        CLockable::CLock lock(m_HostLock);
        if (!m_pHost)
            return;
        g_pENet = this;
        ProcessPendingPackets();
        DrainEvents(events);
    }
    for (tThreadEvent& event : events)
        ProcessEvent(event);
}

void CENetSystem::WaitOnSocket(uint32_t timeoutMs)
{
    enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE | ENET_SOCKET_WAIT_INTERRUPT;
    enet_socket_wait(m_pHost->socket, &condition, timeoutMs); // the socket lives as long as the host
}

void CENetSystem::WaitForTraffic(uint32_t timeoutMs)
{
    if (!m_pHost)
    {
        CNetSystem::WaitForTraffic(timeoutMs);
        return;
    }
    if (m_pThread)
        m_ThreadEventsWaiting.WaitForSignal(timeoutMs); // the thread reads the socket
    else if (!m_ThreadEventsWaiting.IsSignalled())
        WaitOnSocket(timeoutMs);
}

bool CENetSystem::SocketHasData() const
{
    enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
    return enet_socket_wait(m_pHost->socket, &condition, 0) == 0 && (condition & ENET_SOCKET_WAIT_RECEIVE) != 0;
}

void CENetSystem::DrainEvents(std::vector<tThreadEvent>& out)
{
    // ENet reads a fixed number of datagrams per service call, so a flood of junk would leave real
    // clients' messages waiting behind it pass after pass. The socket is read for as long as it
    // holds data, up to a time budget: junk costs time, not a place in a count.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDrainBudgetMs);
    std::vector<ENetPeer*> drops;
    ENetEvent event;
    while (std::chrono::steady_clock::now() < deadline)
    {
        int result = enet_host_check_events(m_pHost, &event);
        if (result == 0)
        {
            result = enet_host_service(m_pHost, &event, 0);
            m_Guard.CheckIncoming(m_pHost, drops);
        }
        if (result < 0)
            break; // a service error: the next pass tries again
        if (result == 0)
        {
            if (!SocketHasData())
                break;
            continue;
        }
        switch (event.type)
        {
        case ENET_EVENT_TYPE_CONNECT:
        case ENET_EVENT_TYPE_DISCONNECT:
        case ENET_EVENT_TYPE_RECEIVE:
            out.push_back(
                {event.type, event.peer, event.data, event.packet, event.peer->connectID, event.peer->channelCount});
            break;
        default:
            break;
        }
    }
    enet_host_flush(m_pHost);
    m_Guard.CheckOutgoing(m_pHost, drops);
    DropPeers(drops, out);
}

void CENetSystem::DropPeers(const std::vector<ENetPeer*>& drops, std::vector<tThreadEvent>& out)
{
    for (ENetPeer* peer : drops)
    {
        if (peer->state == ENET_PEER_STATE_DISCONNECTED)
            continue; // listed twice
        // ENet reports no event for a peer it resets itself; the main thread hears of it as of a
        // connection that timed out.
        out.push_back({ENET_EVENT_TYPE_DISCONNECT, peer, 0, nullptr, peer->connectID, peer->channelCount});
        enet_peer_disconnect_now(peer, 0);
    }
}

bool CENetSystem::DeliverThreadEvents()
{
    if (!m_ThreadEventsWaiting.IsSignalled())
        return false;
    std::vector<tThreadEvent> events = TakeQueued(m_ThreadEvents, m_ThreadEventLock, m_ThreadEventsWaiting);
    for (tThreadEvent& event : events)
        ProcessEvent(event);
    return !events.empty();
}

void CENetSystem::ProcessEvent(tThreadEvent& event)
{
    tPeerSlot* slot = GetSlot(event.peer);
    switch (event.type)
    {
    case ENET_EVENT_TYPE_CONNECT:
        if (!slot)
            break;
        ++m_ConnectedPeers;
        slot->connected = true; // data stays: the receiver decides what an old record means
        slot->connectId = event.connectId;
        slot->channelCount = event.channelCount;
        if (m_pReceiver)
            m_pReceiver->ConnectEvent(event.peer);
        if (m_bMultithreaded && !m_pThread)
            InitNetworkThread();
        break;
    case ENET_EVENT_TYPE_DISCONNECT:
        if (!slot || !slot->connected)
            break; // ENet never reported this connection as made
        slot->connected = false;
        if (--m_ConnectedPeers == 0 && m_pThread)
            StopNetworkThread();
        if (m_pReceiver)
            m_pReceiver->DisconnectEvent(event.peer, event.data);
        break;
    case ENET_EVENT_TYPE_RECEIVE:
        if (m_pReceiver && slot && slot->connected)
            m_pReceiver->PacketEvent(event.peer, event.packet->dataLength, event.packet->data);
        enet_packet_destroy(event.packet);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// The network thread

bool CENetSystem::InitNetworkThread()
{
    if (m_pThread)
        return true;
    m_pThread.reset(new Tarnwell3D::CThreadCB("NetworkThread", &CENetSystem::ThreadEntry, this));
    if (!m_pThread->Start())
    {
        m_pThread.reset();
        Context::LogWarn("Failed to start the network thread; the network stays on the main thread");
        return false;
    }
    return true;
}

void CENetSystem::StopNetworkThread()
{
    if (!m_pThread)
        return;
    m_StopThread.Signal();
    m_pThread->Join();
    m_pThread.reset();
    m_StopThread.Reset();
    CLockable::CLock lock(m_HostLock);
    ProcessPendingPackets(); // what the thread had no pass left for still goes out
}

int CENetSystem::ThreadEntry(Tarnwell3D::Thread* thread, void* system)
{
    (void)thread;
    static_cast<CENetSystem*>(system)->ThreadMain();
    return 0;
}

void CENetSystem::ThreadMain()
{
    while (!m_StopThread.IsSignalled())
    {
        std::vector<tThreadEvent> events;
        {
            CLockable::CLock lock(m_HostLock);
            g_pENet = this;
            if (m_pHost)
            {
                ProcessPendingPackets();
                DrainEvents(events);
            }
        }
        if (!events.empty())
        {
            CLockable::CLock lock(m_ThreadEventLock);
            m_ThreadEvents.insert(m_ThreadEvents.end(), events.begin(), events.end());
            m_ThreadEventsWaiting.Signal();
        }
        WaitOnSocket(kThreadWaitMs); // at once when datagrams arrive
    }
}

// ---------------------------------------------------------------------------------------------
// Sending

bool CENetSystem::SendPacket(void* peer, Packet* packet, ePacketPriority priority, ePacketFlags flags, uint8_t channel)
{
    if (!m_pHost || !packet)
        return false;
    tPendingPacket pending{priority, flags, channel, {}, nullptr, 0, false, false};
    if (flags & PACKETFLAG_BROADCAST)
    {
        CollectAdmitted(pending.targets);
        if (pending.targets.empty())
            return true;
    }
    else
    {
        tPeerSlot* slot = GetSlot(peer);
        if (!slot || !slot->connected || channel >= slot->channelCount)
            return false;
        pending.targets.push_back({static_cast<ENetPeer*>(peer), slot->connectId});
    }
    pending.packet =
        enet_packet_create(packet->GetData(), static_cast<size_t>(packet->GetLength()), ToENetFlags(flags));
    if (!pending.packet)
        return false;
    const bool broadcast = (flags & PACKETFLAG_BROADCAST) != 0;
    const bool sent = Dispatch(std::move(pending));
    return broadcast || sent;
}

void CENetSystem::Disconnect(void* peer, uint32_t reason)
{
    tPeerSlot* slot = GetSlot(peer);
    if (!slot || !slot->connected)
        return;
    // Queued like a message, so everything sent before it leaves first.
    tPendingPacket pending{
        PACKETPRIORITY_LOW, PACKETFLAG_RELIABLE, 0, {}, nullptr, reason, slot->data == nullptr, false};
    pending.targets.push_back({static_cast<ENetPeer*>(peer), slot->connectId});
    Dispatch(std::move(pending));
}

bool CENetSystem::Dispatch(tPendingPacket&& pending)
{
    if (m_pThread)
    {
        if (pending.packet && !(pending.flags & PACKETFLAG_RELIABLE))
        {
            pending.countedUnsent = true;
            for (const tTarget& target : pending.targets)
                ++m_UnsentState[PeerIndex(target.peer)];
        }
        CLockable::CLock lock(m_PendingLock);
        m_PendingPackets.push_back(std::move(pending));
        m_PendingWaiting.Signal();
        return true;
    }
    CLockable::CLock lock(m_HostLock);
    ProcessPendingPackets(); // keeps send order if the thread left anything behind
    return SendPending(pending) > 0;
}

void CENetSystem::ProcessPendingPackets()
{
    if (!m_pHost || !m_PendingWaiting.IsSignalled())
        return;
    for (tPendingPacket& entry : TakeQueued(m_PendingPackets, m_PendingLock, m_PendingWaiting))
        SendPending(entry);
}

int CENetSystem::SendPending(tPendingPacket& pending)
{
    ReleaseUnsent(pending);
    int taken = 0;
    for (const tTarget& target : pending.targets)
    {
        ENetPeer* peer = target.peer;
        if (peer->state != ENET_PEER_STATE_CONNECTED || peer->connectID != target.connectId)
            continue; // gone, leaving, or the peer now carries another connection
        if (!pending.packet)
        {
            // A refused peer that never acknowledges would hold its slot for ENet's full timeout.
            if (pending.unadmitted)
                enet_peer_timeout(peer, 0, kRefusedPeerTimeoutMs, kRefusedPeerTimeoutMs);
            enet_peer_disconnect_later(peer, pending.reason);
            ++taken;
        }
        else if (enet_peer_send(peer, pending.channel, pending.packet) == 0)
            ++taken;
    }
    if (pending.packet && pending.packet->referenceCount == 0)
        enet_packet_destroy(pending.packet); // no peer took it
    pending.packet = nullptr;
    return taken;
}

void CENetSystem::ClearThreadEvents()
{
    for (tThreadEvent& event : TakeQueued(m_ThreadEvents, m_ThreadEventLock, m_ThreadEventsWaiting))
        if (event.type == ENET_EVENT_TYPE_RECEIVE)
            enet_packet_destroy(event.packet);
}

void CENetSystem::ClearPendingPackets()
{
    for (tPendingPacket& pending : TakeQueued(m_PendingPackets, m_PendingLock, m_PendingWaiting))
    {
        ReleaseUnsent(pending);
        if (pending.packet)
            enet_packet_destroy(pending.packet);
    }
}

size_t CENetSystem::PeerIndex(const ENetPeer* peer) const
{
    return static_cast<size_t>(peer - m_pHost->peers);
}

void CENetSystem::ReleaseUnsent(tPendingPacket& pending)
{
    if (!pending.countedUnsent)
        return;
    pending.countedUnsent = false;
    for (const tTarget& target : pending.targets)
        --m_UnsentState[PeerIndex(target.peer)];
}

// ---------------------------------------------------------------------------------------------
// Peers

CENetSystem::tPeerSlot* CENetSystem::GetSlot(void* peer)
{
    if (!m_pHost || !peer)
        return nullptr;
    const uintptr_t first = reinterpret_cast<uintptr_t>(m_pHost->peers);
    const uintptr_t address = reinterpret_cast<uintptr_t>(peer);
    if (address < first)
        return nullptr;
    const size_t index = (address - first) / sizeof(ENetPeer);
    if (index >= m_PeerSlots.size() || first + index * sizeof(ENetPeer) != address)
        return nullptr;
    return &m_PeerSlots[index];
}

void CENetSystem::CollectAdmitted(std::vector<tTarget>& targets)
{
    for (size_t i = 0; i < m_PeerSlots.size(); ++i)
        if (m_PeerSlots[i].connected && m_PeerSlots[i].data)
            targets.push_back({&m_pHost->peers[i], m_PeerSlots[i].connectId});
}

void CENetSystem::SetPeerData(void* peer, void* data)
{
    tPeerSlot* slot = GetSlot(peer);
    if (!slot)
        return;
    slot->data = data;
    CLockable::CLock lock(m_HostLock); // the guard reads it while servicing
    m_Guard.SetAdmitted(static_cast<size_t>(slot - m_PeerSlots.data()), data != nullptr);
}

bool CENetSystem::IsPeerBehind(void* peer)
{
    tPeerSlot* slot = GetSlot(peer);
    if (!slot)
        return false;
    const size_t index = static_cast<size_t>(slot - m_PeerSlots.data());
    return m_UnsentState[index] > 0 || m_Guard.IsBehind(index);
}

void CENetSystem::SetPeerSendLimit(size_t bytes)
{
    CLockable::CLock lock(m_HostLock);
    m_Guard.SetSendLimit(bytes);
}

void CENetSystem::SetHeldLimit(size_t bytes)
{
    CLockable::CLock lock(m_HostLock);
    m_Guard.SetHeldLimit(bytes);
}

void* CENetSystem::GetPeerData(void* peer)
{
    tPeerSlot* slot = GetSlot(peer);
    return slot ? slot->data : nullptr;
}

bool CENetSystem::GetIPAddress(void* peer, CIPAddress& out)
{
    if (!GetSlot(peer))
        return false;
    CLockable::CLock lock(m_HostLock);
    const ENetAddress& address = static_cast<ENetPeer*>(peer)->address;
    out = CIPAddress::FromIPv4(address.host, address.port);
    return true;
}

uint32_t CENetSystem::GetLastPing(void* peer)
{
    if (!GetSlot(peer))
        return 0xFFFFFFFF;
    CLockable::CLock lock(m_HostLock);
    return static_cast<ENetPeer*>(peer)->lastRoundTripTime;
}

bool CENetSystem::GetTraffic(tNetTraffic& out)
{
    CLockable::CLock lock(m_HostLock); // the network thread updates the counters under it
    if (m_pHost == nullptr)
        return false;
    out.m_BytesIn = m_pHost->totalReceivedData;
    out.m_BytesOut = m_pHost->totalSentData;
    out.m_PacketsIn = m_pHost->totalReceivedPackets;
    out.m_PacketsOut = m_pHost->totalSentPackets;
    return true;
}
