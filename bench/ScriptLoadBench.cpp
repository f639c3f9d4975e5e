// Script-driven load: a Lua resource creates 16,000 vehicles on a 128 x 125 grid (16 m apart) and
// moves 1,000 of them every main-loop pass from its OnProcess handler; 127 clients joined on the
// in-process fake transport are spawned by the script 60 m apart in the middle of the grid, so
// each has about a hundred vehicles within stream distance and each of those vehicles is near
// about nine clients (one syncs it, the others receive its sync). Each iteration is one whole main-loop pass (script
// events, streaming every 500 ms, interval sync every 30 ms). Counters: bytes sent per client per
// pass, and per client per second of a real loop (the pass time plus the loop's 5 ms sleep). The
// monitor's cost per pass: BM_MonitorPassMarks plus BM_MonitorSample divided by the passes in a
// second (one over the pass time plus 5 ms).
#include <benchmark/benchmark.h>

#include <chrono>

#include "Engine/PassTimings.h"
#include "Scripting/ResourceMgr.h"
#include "Scripting/ResourceUsage.h"
#include "tests/Engine/LogCapture.h"
#include "tests/Server/InProcessServer.h"

namespace
{
using namespace Tarnwell3D;

constexpr int kClients = 127;
constexpr double kLoopSleepSeconds = 0.005;

const char* const kScript = R"(
local vehicles = {}
for i = 0, 15999 do
    vehicles[i + 1] = gta.createVehicle(400 + i % 100, {(i % 128) * 16.0, (i // 128) * 16.0, 10.0})
end
local cursor = 0
local step = 0.25
addEventHandler("OnProcess", function(event)
    step = -step
    for n = 1, 1000 do
        cursor = cursor % #vehicles + 1
        local v = vehicles[cursor]
        local p = v.position
        v.position = {p.x + step, p.y, p.z}
    end
end)
addEventHandler("OnPlayerJoined", function(event, client)
    local i = client.index
    spawnPlayer(client, {(i % 12) * 60.0 + 600.0, (i // 12) * 60.0 + 600.0, 10.0})
end)
)";

// The loaded server of every benchmark here: the resource running, the clients joined, everything
// near them streamed in. False after telling the state why.
bool StartLoadedServer(CInProcessServer& Server, benchmark::State& state)
{
    if (!Server.Start("<bindip>127.0.0.1</bindip><game>gta:sa</game><maxplayers>127</maxplayers>"
                      "<streaminterval>500</streaminterval><scripttimeout>0</scripttimeout>"))
    {
        state.SkipWithError("the server did not start");
        return false;
    }
    CResource* pResource = Server.Server().GetResourceMgr().EnsureLoadedResource("load", "/resources/load", "", false);
    pResource->GetServerScripts().push_back({RESOURCE_SCRIPT_LUA, "load.lua", kScript});
    if (!pResource->Start())
    {
        state.SkipWithError("the load script failed");
        return false;
    }
    for (int Client = 0; Client < kClients; ++Client)
    {
        Server.Admit(Client, "Bot" + std::to_string(Client), 3);
        Server.Send(Client, PACKET_JOINED_GAME, {});
    }
    for (int Warmup = 0; Warmup < 20; ++Warmup) // everything near each client streamed in
        Server.Server().OnFrame();
    return true;
}

void BM_ScriptDrivenPass(benchmark::State& state)
{
    CLogCapture Quiet;
    CInProcessServer Server;
    if (!StartLoadedServer(Server, state))
        return;
    std::vector<CFakeNetSystem::tSent>& Sent = Server.Transport().m_Sent;
    Sent.clear();
    double Bytes = 0;
    double Seconds = 0;
    for (auto _ : state)
    {
        const auto Start = std::chrono::steady_clock::now();
        Server.Server().OnFrame();
        Seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
        state.PauseTiming();
        for (const CFakeNetSystem::tSent& Message : Sent)
            Bytes += Message.peer == nullptr ? Message.bytes.size() * kClients : Message.bytes.size();
        Sent.clear();
        state.ResumeTiming();
    }
    const double Passes = static_cast<double>(state.iterations());
    state.counters["bytes/client/pass"] = Bytes / kClients / Passes;
    state.counters["bytes/client/s"] = Bytes / kClients / (Seconds + Passes * kLoopSleepSeconds);
    state.counters["elements"] = static_cast<double>(Server.Server().GetElements().GetCount());
}
BENCHMARK(BM_ScriptDrivenPass)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The monitor's once-a-second sample of the same server (16,000 elements, 127 players, one
// resource): spread over the passes of a second, it is the monitor's main cost per pass.
void BM_MonitorSample(benchmark::State& state)
{
    CLogCapture Quiet;
    CInProcessServer Server;
    if (!StartLoadedServer(Server, state))
        return;
    for (auto _ : state)
        Server.Server().GetMonitor().Sample();
}
BENCHMARK(BM_MonitorSample)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// What every pass pays besides: the phase marks of one pass and the timing of one script call.
void BM_MonitorPassMarks(benchmark::State& state)
{
    CPassTimings Timings;
    CResourceUsage Usage;
    int64_t Passes = 0;
    for (auto _ : state)
    {
        if (++Passes % 200 == 0)
            benchmark::DoNotOptimize(Timings.TakeSummary()); // the monitor's second
        CPassScope Pass(Timings);
        for (int Phase = 0; Phase < 6; ++Phase)
            Pass.Mark(static_cast<ePassPhase>(Phase % PASS_PHASE_COUNT));
        const auto Start = std::chrono::steady_clock::now();
        Usage.Record(static_cast<uint64_t>((std::chrono::steady_clock::now() - Start).count()), "event", "OnProcess");
    }
}
BENCHMARK(BM_MonitorPassMarks)->Unit(benchmark::kNanosecond);
} // namespace

BENCHMARK_MAIN();
