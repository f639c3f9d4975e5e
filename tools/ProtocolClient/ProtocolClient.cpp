// The protocol test client: connect over ENet, speak the admission sequence, queue what arrives.
#include "tools/ProtocolClient/ProtocolClient.h"

#include <chrono>
#include <mutex>

namespace ProtoClient
{
namespace
{
using Clock = std::chrono::steady_clock;

// Makes ENet initialise once per process, however many clients are built.
std::once_flag g_ENetInit;

int MillisecondsLeft(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Clamps at zero so a passed deadline becomes a non-blocking service call rather than a
    // negative wait.
    return left > 0 ? static_cast<int>(left) : 0;
}
} // namespace

CProtocolClient::CProtocolClient()
{
    std::call_once(g_ENetInit, [] { enet_initialize(); });
}

CProtocolClient::~CProtocolClient()
{
    Close();
}

void CProtocolClient::Close()
{
    // Destroying the host also frees its peer, which is why the peer pointer is only cleared and
    // never freed itself. No disconnect notice is sent.
    if (m_pHost)
        enet_host_destroy(m_pHost);
    m_pHost = nullptr;
    m_pPeer = nullptr;
    m_bConnected = false;
}

bool CProtocolClient::Connect(const tConnectOptions& options, int timeoutMs)
{
    // Clears any earlier connection and its queue and disconnect state, so one client object can
    // connect again.
    Close();
    m_bDisconnected = false;
    m_Queue.clear();
    ENetAddress address;
    if (enet_address_set_host(&address, options.host.c_str()) != 0)
        return false;
    address.port = options.port;
    // A host with a single outgoing peer and the maximum channel count; the range-coder
    // compression set next is required here, and connecting fails if it cannot be enabled.
    m_pHost = enet_host_create(nullptr, 1, ENET_PROTOCOL_MAXIMUM_CHANNEL_COUNT, 0, 0);
    if (!m_pHost || enet_host_compress_with_range_coder(m_pHost) != 0)
    {
        Close();
        return false;
    }
    m_pPeer = enet_host_connect(m_pHost, &address, ENET_PROTOCOL_MAXIMUM_CHANNEL_COUNT, 0);
    if (!m_pPeer)
    {
        Close();
        return false;
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!m_bConnected && !m_bDisconnected && Clock::now() < deadline)
        Pump(MillisecondsLeft(deadline) < 5 ? MillisecondsLeft(deadline) : 5); // return as soon as connected
    if (!m_bConnected)
    {
        Close();
        return false;
    }
    tConnectRequest request;
    request.protocol = options.protocol;
    for (int i = 0; i < 4; ++i)
        request.version[i] = options.version[i];
    request.password = options.password;
    request.nickname = options.nickname;
    request.game = options.game;
    // The game-level connect message goes out only once the transport reports connected, because
    // Send refuses before that.
    return Send(EncodeConnect(request));
}

void CProtocolClient::Pump(int timeoutMs)
{
    if (!m_pHost)
        return;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    ENetEvent event;
    do
    {
        // Each service call waits at most 5 ms, or less when the deadline is nearer.
        const int wait = MillisecondsLeft(deadline);
        if (enet_host_service(m_pHost, &event, static_cast<enet_uint32>(wait < 5 ? wait : 5)) > 0)
        {
            Handle(event);
            // Drains events that are already waiting without blocking; m_pHost is tested again
            // each time so the loop stops if the host is cleared while events are handled.
            while (m_pHost && enet_host_check_events(m_pHost, &event) > 0)
                Handle(event);
        }
    } while (m_pHost && Clock::now() < deadline);
}

void CProtocolClient::Handle(ENetEvent& event)
{
    switch (event.type)
    {
    case ENET_EVENT_TYPE_CONNECT:
        m_bConnected = true;
        break;
    case ENET_EVENT_TYPE_DISCONNECT:
        m_bConnected = false;
        m_bDisconnected = true;
        // The reason is the value the other side attached to the disconnect.
        m_DisconnectReason = event.data;
        break;
    case ENET_EVENT_TYPE_RECEIVE:
    {
        tMessage message;
        // Unframe works on a copy of the packet's bytes, so the packet can be destroyed below in
        // both branches.
        if (Unframe(Bytes(event.packet->data, event.packet->data + event.packet->dataLength), message.id,
                    message.payload))
        {
            if (m_Observer)
                m_Observer(message);
            m_Queue.push_back(std::move(message));
        }
        else
            ++m_Malformed;
        // Each received packet is destroyed here, whether or not it framed correctly.
        enet_packet_destroy(event.packet);
        break;
    }
    default:
        break;
    }
}

bool CProtocolClient::WaitFor(uint32_t id, tMessage* out, int timeoutMs)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        // The queue is searched before any pumping, so a message that has already arrived is
        // returned even after a disconnect. Only the first match is taken and the rest keep their
        // order.
        for (auto it = m_Queue.begin(); it != m_Queue.end(); ++it)
            if (it->id == id)
            {
                if (out)
                    *out = std::move(*it);
                m_Queue.erase(it);
                return true;
            }
        // Once disconnected, nothing more can arrive, so it gives up at once instead of waiting
        // out the deadline.
        if (!m_bConnected || Clock::now() >= deadline)
            return false;
        Pump(MillisecondsLeft(deadline) < 5 ? MillisecondsLeft(deadline) : 5);
    }
}

bool CProtocolClient::WaitForDisconnect(int timeoutMs)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (m_bConnected && Clock::now() < deadline)
        Pump(MillisecondsLeft(deadline) < 5 ? MillisecondsLeft(deadline) : 5);
    return !m_bConnected;
}

bool CProtocolClient::Admit(const std::vector<std::vector<uint32_t>>& digests, int timeoutMs)
{
    // One deadline covers both waits: with 2000 ms, an anticheat request arriving after 300 ms
    // leaves about 1700 ms for the acceptance.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    if (!WaitFor(MSG_ANTICHEAT, nullptr, timeoutMs) || !Send(EncodeAnticheat(digests)))
        return false;
    return WaitFor(MSG_CONNECT_ACCEPTED, nullptr, MillisecondsLeft(deadline));
}

bool CProtocolClient::Join(int timeoutMs)
{
    return Send(EncodeJoinedGame()) && WaitFor(MSG_JOIN_COMPLETE, nullptr, timeoutMs);
}

bool CProtocolClient::Send(const Bytes& packet, uint8_t channel)
{
    if (!m_bConnected)
        return false;
    // Every packet is sent reliably; the channel is given only to the peer.
    ENetPacket* enetPacket = enet_packet_create(packet.data(), packet.size(), ENET_PACKET_FLAG_RELIABLE);
    if (!enetPacket)
        return false;
    if (enet_peer_send(m_pPeer, channel, enetPacket) != 0)
    {
        // When the send fails, ENet has not taken the packet, so it is freed here.
        enet_packet_destroy(enetPacket);
        return false;
    }
    // Flushes at once so the packet leaves now rather than at the next service call.
    enet_host_flush(m_pHost);
    return true;
}

void CProtocolClient::Disconnect(uint32_t reason, int timeoutMs)
{
    if (!m_bConnected)
    {
        Close();
        return;
    }
    Send(EncodeDisconnect(reason));
    // Queued after the game-level disconnect message, so the transport closes only once the
    // outgoing packets have been sent.
    enet_peer_disconnect_later(m_pPeer, reason);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Pumps until the disconnect event clears m_bConnected or time runs out; the host is closed in
    // both cases.
    while (m_bConnected && Clock::now() < deadline)
        Pump(5);
    Close();
}
} // namespace ProtoClient
