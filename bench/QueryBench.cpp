// Server-browser query answers on one core: a full request (info with every field, players with
// indexes and names, rules) against a snapshot of a full server of 127 players with 24-byte
// nicknames and a few dozen rules. The answer's size is reported with each run.
#include <benchmark/benchmark.h>
#include <string>

#include "Network/Packet.h"
#include "Server/Services/SkylarkGameProtocolHandler.h"

namespace
{
const uint8_t kFullRequest[] = {0xFF, 0xFF, 'S', 'G', 'P', 0, 1, 1, 0x0B, 0x7F, 0x03};

tQuerySnapshot FullServer(int Players)
{
    tQuerySnapshot Snapshot;
    Snapshot.m_GameId = 2;
    Snapshot.m_Title = "Brindle";
    Snapshot.m_ServerName = "Brindle benchmark server with a fairly long name";
    Snapshot.m_GameMode = "Freeroam 1.0";
    Snapshot.m_PlayerCount = static_cast<uint8_t>(Players);
    Snapshot.m_MaxPlayers = 127;
    for (int i = 0; i < Players; ++i)
        Snapshot.m_Players.push_back({static_cast<uint8_t>(i), "Player_with_long_name_" + std::to_string(i % 100)});
    Snapshot.m_Rules.push_back({"Version", "1.6.1"});
    for (int i = 0; i < 30; ++i)
        Snapshot.m_Rules.push_back({"rule" + std::to_string(i), "value " + std::to_string(i)});
    return Snapshot;
}

void BM_QueryAnswer(benchmark::State& state)
{
    CSkylarkGameProtocolHandler Handler;
    Handler.SetSnapshot(FullServer(static_cast<int>(state.range(0))));
    size_t Size = 0;
    for (auto _ : state)
    {
        Packet Answer;
        if (!Handler.BuildAnswer(kFullRequest, sizeof(kFullRequest), Answer))
            state.SkipWithError("no answer");
        Size = static_cast<size_t>(Answer.GetLength());
        benchmark::DoNotOptimize(Answer.GetData());
    }
    state.counters["answer_bytes"] = static_cast<double>(Size);
    state.counters["answers_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_QueryAnswer)->Arg(0)->Arg(32)->Arg(127);
} // namespace

BENCHMARK_MAIN();
