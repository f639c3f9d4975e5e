// Script-driven load, in each script language: a resource creates 16,000 vehicles on a 128 x 125
// grid (16 m apart) and moves 1,000 of them every main-loop pass from its handler of the bench's
// own event; 127 clients joined on the in-process fake transport are spawned by the script 60 m
// apart in the middle of the grid, so each has about a hundred vehicles within stream distance
// and each of those vehicles is near about nine clients (one syncs it, the others receive its
// sync). Each iteration triggers the move (the script's share, timed on its own) and runs one
// whole main-loop pass (script events, streaming every 500 ms, interval sync every 30 ms).
// "fast:0" turns the fast native frame off. Counters: the script's milliseconds and share of the
// pass, bytes sent per client per pass, and per client per second of a real loop (the pass time
// plus the loop's 5 ms sleep), and how many registered natives take the fast frame. The
// monitor's cost per pass: BM_MonitorPassMarks plus BM_MonitorSample divided by the passes in a
// second (one over the pass time plus 5 ms).
#include <benchmark/benchmark.h>

#include <chrono>

#include "Engine/PassTimings.h"
#include "Scripting/EventHandlers.h"
#include "Scripting/ResourceMgr.h"
#include "Scripting/ResourceUsage.h"
#include "tests/Engine/LogCapture.h"
#include "tests/Server/InProcessServer.h"

namespace
{
using namespace Tarnwell3D;

constexpr int kClients = 127;
constexpr double kLoopSleepSeconds = 0.005;

const char* const kLuaScript = R"(
local vehicles = {}
for i = 0, 15999 do
    vehicles[i + 1] = gta.createVehicle(400 + i % 100, {(i % 128) * 16.0, (i // 128) * 16.0, 10.0})
end
local cursor = 0
local step = 0.25
addEventHandler("OnBenchMove", function(event)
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

const char* const kJavaScript = R"(
const vehicles = [];
for (let i = 0; i < 16000; ++i)
    vehicles.push(gta.createVehicle(400 + i % 100, [(i % 128) * 16.0, Math.floor(i / 128) * 16.0, 10.0]));
let cursor = 0;
let step = 0.25;
addEventHandler("OnBenchMove", function(event) {
    step = -step;
    for (let n = 0; n < 1000; ++n) {
        cursor = (cursor + 1) % vehicles.length;
        const v = vehicles[cursor];
        const p = v.position;
        v.position = [p.x + step, p.y, p.z];
    }
});
addEventHandler("OnPlayerJoined", function(event, client) {
    const i = client.index;
    spawnPlayer(client, [(i % 12) * 60.0 + 600.0, Math.floor(i / 12) * 60.0 + 600.0, 10.0]);
});
)";

const char* const kSquirrelScript = R"(
local vehicles = [];
for (local i = 0; i < 16000; ++i)
    vehicles.append(gta.createVehicle(400 + i % 100, [(i % 128) * 16.0, (i / 128) * 16.0, 10.0]));
local cursor = 0;
local step = 0.25;
addEventHandler("OnBenchMove", function(event) {
    step = -step;
    for (local n = 0; n < 1000; ++n) {
        cursor = (cursor + 1) % vehicles.len();
        local v = vehicles[cursor];
        local p = v.position;
        v.position = [p.x + step, p.y, p.z];
    }
});
addEventHandler("OnPlayerJoined", function(event, client) {
    local i = client.index;
    spawnPlayer(client, [(i % 12) * 60.0 + 600.0, (i / 12) * 60.0 + 600.0, 10.0]);
});
)";

// How many callable entries of the reflection tree (functions, methods, constructors, handlers
// and property accessors) there are, and how many of them take the fast native frame.
struct tNativeCount
{
    double m_Total = 0;
    double m_Fast = 0;

    void Add(const ScriptFunction& function)
    {
        if (!function.CanCall())
            return;
        ++m_Total;
        m_Fast += function.TakesFastPath() ? 1 : 0;
    }
    void AddMembers(const ReflectedMembers& members)
    {
        for (const auto& function : members.GetFunctions())
            Add(function->m_Function);
        for (const auto& property : members.GetProperties())
        {
            Add(property->m_Getter);
            Add(property->m_Setter);
        }
    }
    void AddNamespace(const ReflectedNamespace& reflectedNamespace)
    {
        AddMembers(reflectedNamespace);
        for (const auto& reflectedClass : reflectedNamespace.GetClasses())
        {
            AddMembers(*reflectedClass);
            for (const ReflectedFunction* handler : {&reflectedClass->m_Constructor, &reflectedClass->m_Clone,
                                                     &reflectedClass->m_Move, &reflectedClass->m_ToString})
                Add(handler->m_Function);
        }
        for (const auto& child : reflectedNamespace.GetNamespaces())
            AddNamespace(*child);
    }
};

// The loaded server of every benchmark here: the resource running, the clients joined, everything
// near them streamed in. Returns the event that moves the vehicles; null after telling the state why.
CEventType* StartLoadedServer(CInProcessServer& Server, benchmark::State& state, eResourceScriptKind language,
                              const char* file, const char* script)
{
    if (!Server.Start("<bindip>127.0.0.1</bindip><game>gta:sa</game><maxplayers>127</maxplayers>"
                      "<streaminterval>500</streaminterval><scripttimeout>0</scripttimeout>"))
    {
        state.SkipWithError("the server did not start");
        return nullptr;
    }
    CResourceMgr& Resources = Server.Server().GetResourceMgr();
    CEventType* pMove = Resources.GetEventHandlers().CreateEventType("OnBenchMove", "Moves the vehicles", 0, false);
    CResource* pResource = Resources.EnsureLoadedResource("load", "/resources/load", "", false);
    pResource->GetServerScripts().push_back({language, file, script});
    if (!pResource->Start())
    {
        state.SkipWithError("the load script failed");
        return nullptr;
    }
    for (int Client = 0; Client < kClients; ++Client)
    {
        Server.Admit(Client, "Bot" + std::to_string(Client), 3);
        Server.Send(Client, PACKET_JOINED_GAME, {});
    }
    for (int Warmup = 0; Warmup < 20; ++Warmup) // everything near each client streamed in
        Server.Server().OnFrame();
    return pMove;
}

void RunScriptDrivenPasses(benchmark::State& state, eResourceScriptKind language, const char* file, const char* script)
{
    CLogCapture Quiet;
    CInProcessServer Server;
    CEventType* pMove = StartLoadedServer(Server, state, language, file, script);
    if (pMove == nullptr)
        return;
    Server.Server().GetScripting().SetFastNatives(state.range(0) != 0);
    std::vector<CFakeNetSystem::tSent>& Sent = Server.Transport().m_Sent;
    Sent.clear();
    double Bytes = 0;
    double Seconds = 0;
    double ScriptSeconds = 0;
    for (auto _ : state)
    {
        const auto Start = std::chrono::steady_clock::now();
        pMove->Trigger();
        const auto Moved = std::chrono::steady_clock::now();
        Server.Server().OnFrame();
        ScriptSeconds += std::chrono::duration<double>(Moved - Start).count();
        Seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
        state.PauseTiming();
        for (const CFakeNetSystem::tSent& Message : Sent)
            Bytes += Message.peer == nullptr ? Message.bytes.size() * kClients : Message.bytes.size();
        Sent.clear();
        state.ResumeTiming();
    }
    tNativeCount Natives;
    Natives.AddNamespace(*Server.Server().GetScripting().GetGlobal());
    state.counters["natives"] = Natives.m_Total;
    state.counters["fast natives"] = Natives.m_Fast;
    const double Passes = static_cast<double>(state.iterations());
    state.counters["script ms/pass"] = ScriptSeconds * 1000 / Passes;
    state.counters["script share"] = Seconds > 0 ? ScriptSeconds / Seconds : 0;
    state.counters["bytes/client/pass"] = Bytes / kClients / Passes;
    state.counters["bytes/client/s"] = Bytes / kClients / (Seconds + Passes * kLoopSleepSeconds);
    state.counters["elements"] = static_cast<double>(Server.Server().GetElements().GetCount());
}
void BM_ScriptDrivenPassLua(benchmark::State& state)
{
    RunScriptDrivenPasses(state, RESOURCE_SCRIPT_LUA, "load.lua", kLuaScript);
}
BENCHMARK(BM_ScriptDrivenPassLua)->Unit(benchmark::kMillisecond)->MinTime(3.0)->ArgName("fast")->Arg(1)->Arg(0);

void BM_ScriptDrivenPassJavaScript(benchmark::State& state)
{
    RunScriptDrivenPasses(state, RESOURCE_SCRIPT_JAVASCRIPT, "load.js", kJavaScript);
}
BENCHMARK(BM_ScriptDrivenPassJavaScript)->Unit(benchmark::kMillisecond)->MinTime(3.0)->ArgName("fast")->Arg(1)->Arg(0);

void BM_ScriptDrivenPassSquirrel(benchmark::State& state)
{
    RunScriptDrivenPasses(state, RESOURCE_SCRIPT_SQUIRREL, "load.nut", kSquirrelScript);
}
BENCHMARK(BM_ScriptDrivenPassSquirrel)->Unit(benchmark::kMillisecond)->MinTime(3.0)->ArgName("fast")->Arg(1)->Arg(0);

// The monitor's once-a-second sample of the same server (16,000 elements, 127 players, one
// resource): spread over the passes of a second, it is the monitor's main cost per pass.
void BM_MonitorSample(benchmark::State& state)
{
    CLogCapture Quiet;
    CInProcessServer Server;
    if (StartLoadedServer(Server, state, RESOURCE_SCRIPT_LUA, "load.lua", kLuaScript) == nullptr)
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
