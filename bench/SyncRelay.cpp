// sync-relay: the anchor for the full-server load measurements, a bare ENet relay doing the sends a
// game server does for sync and nothing else. It keeps the latest sync record of every element the
// crowd sends, and every interval sends each peer the latest records of everyone else, cut into
// counted sync messages of at most -cut bytes sent unreliably (-cut 0: one uncut message per peer,
// which ENet sends as reliable fragments). It admits nobody and decodes nothing beyond record
// sizes and ids. Runs until interrupted; the load generator reads its CPU time and memory.
// Usage: sync-relay -port P [-interval 30] [-cut 1200]
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <enet/enet.h>
#include <map>
#include <string>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;
constexpr uint32_t kMagic = 0x54523402;
constexpr uint32_t kSyncId = 4;
constexpr uint8_t kSyncChannel = 1;
constexpr size_t kFrameSize = 8;

volatile std::sig_atomic_t g_Stop = 0;

void Begin(Bytes& message)
{
    message.assign(kFrameSize + 2, 0);
    std::memcpy(message.data(), &kMagic, 4);
    std::memcpy(message.data() + 4, &kSyncId, 4);
}

void Send(ENetPeer* peer, Bytes& message, uint16_t count, enet_uint32 flags)
{
    message[kFrameSize] = static_cast<uint8_t>(count);
    message[kFrameSize + 1] = static_cast<uint8_t>(count >> 8);
    if (ENetPacket* packet = enet_packet_create(message.data(), message.size(), flags))
        if (enet_peer_send(peer, kSyncChannel, packet) != 0)
            enet_packet_destroy(packet);
}

// Every record in a sync message, by element id (bytes 4-7 of the record after its size).
void Remember(const ENetPacket* packet, std::map<int32_t, Bytes>& latest, int32_t& senderId)
{
    const uint8_t* data = packet->data;
    const size_t length = packet->dataLength;
    uint32_t id;
    if (length < kFrameSize + 2 || (std::memcpy(&id, data + 4, 4), id != kSyncId))
        return;
    const uint16_t count = static_cast<uint16_t>(data[kFrameSize] | (data[kFrameSize + 1] << 8));
    size_t at = kFrameSize + 2;
    for (uint16_t i = 0; i < count && at + 2 <= length; ++i)
    {
        const size_t size = static_cast<size_t>(data[at] | (data[at + 1] << 8));
        if (size < 8 || at + 2 + size > length)
            return;
        std::memcpy(&senderId, data + at + 6, 4);
        latest[senderId].assign(data + at, data + at + 2 + size);
        at += 2 + size;
    }
}

void SendPass(ENetHost* host, const std::map<int32_t, Bytes>& latest, size_t cut)
{
    const enet_uint32 flags = cut ? ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT : 0;
    Bytes message;
    for (size_t i = 0; i < host->peerCount; ++i)
    {
        ENetPeer* peer = &host->peers[i];
        if (peer->state != ENET_PEER_STATE_CONNECTED)
            continue;
        const int32_t own = static_cast<int32_t>(reinterpret_cast<intptr_t>(peer->data));
        Begin(message);
        uint16_t count = 0;
        for (const auto& [id, record] : latest)
        {
            if (id == own)
                continue;
            if (cut && count > 0 && message.size() + record.size() > cut)
            {
                Send(peer, message, count, flags);
                Begin(message);
                count = 0;
            }
            message.insert(message.end(), record.begin(), record.end());
            ++count;
        }
        if (count > 0)
            Send(peer, message, count, flags);
    }
}
} // namespace

int main(int argc, char** argv)
{
    uint16_t port = 0;
    int interval = 30;
    size_t cut = 1200;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string name = argv[i];
        if (name == "-port")
            port = static_cast<uint16_t>(std::atoi(argv[i + 1]));
        else if (name == "-interval")
            interval = std::atoi(argv[i + 1]);
        else if (name == "-cut")
            cut = static_cast<size_t>(std::atoi(argv[i + 1]));
    }
    if (port == 0 || interval < 1)
    {
        std::fprintf(stderr, "usage: sync-relay -port P [-interval 30] [-cut 1200]\n");
        return 2;
    }
    std::signal(SIGINT, [](int) { g_Stop = 1; });
    std::signal(SIGTERM, [](int) { g_Stop = 1; });
    enet_initialize();
    ENetAddress address;
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = port;
    ENetHost* host = enet_host_create(&address, 255, ENET_PROTOCOL_MAXIMUM_CHANNEL_COUNT, 0, 0);
    if (!host || enet_host_compress_with_range_coder(host) != 0)
        return 1;
    std::map<int32_t, Bytes> latest;
    Clock::time_point due = Clock::now();
    while (!g_Stop)
    {
        ENetEvent event;
        int result = enet_host_service(host, &event, 0);
        while (result > 0)
        {
            if (event.type == ENET_EVENT_TYPE_RECEIVE)
            {
                int32_t senderId = static_cast<int32_t>(reinterpret_cast<intptr_t>(event.peer->data));
                Remember(event.packet, latest, senderId);
                event.peer->data = reinterpret_cast<void*>(static_cast<intptr_t>(senderId));
                enet_packet_destroy(event.packet);
            }
            else if (event.type == ENET_EVENT_TYPE_DISCONNECT)
            {
                latest.erase(static_cast<int32_t>(reinterpret_cast<intptr_t>(event.peer->data)));
                event.peer->data = nullptr;
            }
            result = enet_host_check_events(host, &event);
            if (result == 0)
                result = enet_host_service(host, &event, 0);
        }
        if (Clock::now() >= due)
        {
            SendPass(host, latest, cut);
            enet_host_flush(host);
            due += std::chrono::milliseconds(interval);
        }
        ENetSocketSet set;
        ENET_SOCKETSET_EMPTY(set);
        ENET_SOCKETSET_ADD(set, host->socket);
        enet_socketset_select(host->socket, &set, nullptr, 1); // about every half millisecond under load
    }
    enet_host_destroy(host);
    return 0;
}
