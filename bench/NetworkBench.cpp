// Throughput of the packet layer: building framed messages, checking and routing received ones,
// and moving messages over loopback through the ENet transport.
#include <benchmark/benchmark.h>
#include <enet/enet.h>
#include <string>
#include <vector>

#include "Engine/BinaryWriter.h"
#include "Engine/Stream.h"
#include "Network/ENetSystem.h"
#include "Network/NetCompatibilityShim.h"
#include "Network/Packet.h"

namespace
{
// Routes received messages and only counts their payload bytes.
class CCountingShim : public CNetCompatibilityShim
{
public:
    void ProcessPacket(const tPeerInfo&, uint32_t id, Tarnwell3D::Stream* payload) override
    {
        (void)id;
        m_Bytes += payload->GetRemaining();
        ++m_Messages;
    }
    size_t m_Bytes = 0;
    size_t m_Messages = 0;
};

// A chat-like message: id, a 32-bit length, a text of the given size.
void BM_EncodeMessage(benchmark::State& state)
{
    const std::string text(static_cast<size_t>(state.range(0)), 'x');
    for (auto _ : state)
    {
        Packet packet(6);
        Tarnwell3D::CBinaryWriter writer(&packet);
        writer.WriteUInt32(static_cast<uint32_t>(text.size()));
        writer.Write(text.data(), text.size());
        benchmark::DoNotOptimize(packet.GetData());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size() + 12));
}
BENCHMARK(BM_EncodeMessage)->Arg(16)->Arg(200)->Arg(1024)->Arg(16384);

void BM_RouteReceivedMessage(benchmark::State& state)
{
    Packet packet(4);
    const std::vector<char> payload(static_cast<size_t>(state.range(0)), 1);
    packet.Write(payload.data(), payload.size());
    CCountingShim shim;
    int peer;
    for (auto _ : state)
        shim.PacketEvent(&peer, static_cast<size_t>(packet.GetLength()), packet.GetData());
    state.SetItemsProcessed(state.iterations());
    benchmark::DoNotOptimize(shim.m_Bytes);
}
BENCHMARK(BM_RouteReceivedMessage)->Arg(0)->Arg(200)->Arg(16384);

// Batches of 100 reliable 200-byte messages from a client over loopback, compressed with the
// range coder, until the server has routed them all.
void BM_LoopbackDelivery(benchmark::State& state)
{
    constexpr int kBatch = 100;
    CCountingShim server;
    if (!server.InitAsServer(0, "127.0.0.1", state.range(0) != 0, 128))
    {
        state.SkipWithError("cannot listen on loopback");
        return;
    }
    ENetHost* client = enet_host_create(nullptr, 1, 255, 0, 0);
    enet_host_compress_with_range_coder(client);
    ENetAddress address;
    enet_address_set_host(&address, "127.0.0.1");
    address.port = static_cast<CENetSystem*>(server.GetNetSystem())->GetPort();
    ENetPeer* peer = enet_host_connect(client, &address, 255, 0);
    ENetEvent event;
    while (peer->state != ENET_PEER_STATE_CONNECTED)
    {
        enet_host_service(client, &event, 1);
        server.UpdateNetwork();
    }

    Packet message(6);
    const std::vector<char> text(200, 'x');
    message.Write(text.data(), text.size());
    for (auto _ : state)
    {
        const size_t target = server.m_Messages + kBatch;
        for (int i = 0; i < kBatch; ++i)
            enet_peer_send(peer, 0,
                           enet_packet_create(message.GetData(), static_cast<size_t>(message.GetLength()),
                                              ENET_PACKET_FLAG_RELIABLE));
        while (server.m_Messages < target)
        {
            enet_host_service(client, &event, 0);
            server.UpdateNetwork();
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    enet_host_destroy(client);
}
BENCHMARK(BM_LoopbackDelivery)->ArgName("multithreaded")->Arg(0)->Arg(1)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
