// The streaming pass and the sync pass of the element manager with N joined clients and M peds,
// dense (every ped within stream distance of every client) or sparse (about 10% of the peds near
// each client). The transport only counts bytes and messages, so the figures are the server's own
// work: time per pass, bytes and records per pass, and nanoseconds per client-element pair.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "Multiplayer/GTAClient.h"
#include "Multiplayer/NetMachines.h"
#include "Network/NetCompatibilityShim.h"
#include "Network/Packet.h"
#include "Server/Elements/Player.h"
#include "Server/World/GTAServerManager.h"

namespace
{
using namespace Tarnwell3D;

class CCountingNetSystem : public CNetSystem
{
public:
    void Disconnect(void*, uint32_t) override {}
    void Update() override {}
    bool SendPacket(void*, Packet* packet, ePacketPriority, ePacketFlags, uint8_t) override
    {
        m_Bytes += static_cast<size_t>(packet->GetLength());
        ++m_Messages;
        return true;
    }
    bool GetIPAddress(void*, CIPAddress&) override { return false; }
    uint32_t GetLastPing(void*) override { return 0; }
    void SetPeerData(void*, void*) override {}
    void* GetPeerData(void*) override { return nullptr; }
    bool InitAsServer(uint16_t, const char*, bool, size_t) override { return true; }
    void SetEventReceiver(CNetEvents*) override {}
    void StopNetworkThread() override {}

    size_t m_Bytes = 0;
    size_t m_Messages = 0;
};

// A world of N clients with players and M peds around them.
struct tWorld
{
    tWorld(int clients, int peds, bool dense)
    {
        m_Elements.SetNetwork(&m_Network);
        m_Elements.SetMachines(&m_Machines);
        std::mt19937 random(12345);
        // Sparse: a square where a circle of the stream-in distance covers about 10% of it.
        const float side = dense ? 120.0f : std::sqrt(3.14159f * 100.0f * 100.0f / 0.1f);
        std::uniform_real_distribution<float> coordinate(dense ? -side / 4 : 0, dense ? side / 4 : side);
        for (int i = 0; i < clients; ++i)
        {
            Strong<CGTAClient> client = Strong<CGTAClient>::Adopt(new CGTAClient(&m_Machines, &m_Elements));
            m_Machines.AddMachine(i, client, &m_Peers[i]);
            client->SetJoined(true);
            CNetObject* player = Spawn(ELEMENT_PLAYER, {coordinate(random), coordinate(random), 0});
            client->SetPlayerId(player->GetId());
            player->SetSyncer(client, false);
        }
        for (int i = 0; i < peds; ++i)
            Spawn(ELEMENT_PED, {coordinate(random), coordinate(random), 0});
        m_Elements.UpdateStreaming(); // steady state: everything near is created and has a syncer
        m_Elements.UpdateStreaming();
    }
    ~tWorld()
    {
        for (int i = 0; i < CNetMachines::kSlotCount; ++i)
            m_Machines.RemoveMachine(i);
    }

    CNetObject* Spawn(int32_t type, CVector3D position)
    {
        Strong<CNetObject> element = Strong<CNetObject>::Adopt(m_Elements.Create(type));
        element->SetPosition(position);
        m_Elements.RegisterNetObject(element);
        return element;
    }

    CCountingNetSystem* m_pTransport = new CCountingNetSystem; // owned by the shim
    CNetCompatibilityShim m_Network{m_pTransport};
    CNetMachines m_Machines{&m_Network};
    CGTAServerManager m_Elements;
    char m_Peers[CNetMachines::kSlotCount] = {};
};

void Report(benchmark::State& state, tWorld& world, size_t bytes, size_t messages, int clients, int peds)
{
    const double passes = static_cast<double>(state.iterations());
    state.counters["bytes/pass"] = static_cast<double>(world.m_pTransport->m_Bytes - bytes) / passes;
    state.counters["msgs/pass"] = static_cast<double>(world.m_pTransport->m_Messages - messages) / passes;
    state.counters["pairs"] = static_cast<double>(clients) * (peds + clients);
    state.counters["ns/pair"] =
        benchmark::Counter(static_cast<double>(clients) * (peds + clients),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// state.range: clients, peds, dense (1) or sparse (0).
void BM_StreamPass(benchmark::State& state)
{
    const int clients = static_cast<int>(state.range(0));
    const int peds = static_cast<int>(state.range(1));
    tWorld world(clients, peds, state.range(2) != 0);
    const size_t bytes = world.m_pTransport->m_Bytes;
    const size_t messages = world.m_pTransport->m_Messages;
    for (auto _ : state)
        world.m_Elements.UpdateStreaming();
    Report(state, world, bytes, messages, clients, peds);
}

void BM_SyncPass(benchmark::State& state)
{
    const int clients = static_cast<int>(state.range(0));
    const int peds = static_cast<int>(state.range(1));
    tWorld world(clients, peds, state.range(2) != 0);
    const size_t bytes = world.m_pTransport->m_Bytes;
    const size_t messages = world.m_pTransport->m_Messages;
    for (auto _ : state)
        world.m_Elements.SendAllSync(PACKETPRIORITY_LOW, PACKETFLAG_NONE);
    Report(state, world, bytes, messages, clients, peds);
}

void Sizes(benchmark::internal::Benchmark* bench)
{
    for (int dense : {1, 0})
        for (int clients : {1, 8, 32, 64, 127})
            for (int peds : {100, 1000, 4000, 16383 - 127})
                bench->Args({clients, peds, dense});
    bench->ArgNames({"clients", "peds", "dense"})->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_StreamPass)->Apply(Sizes);
BENCHMARK(BM_SyncPass)->Apply(Sizes);
} // namespace

BENCHMARK_MAIN();
