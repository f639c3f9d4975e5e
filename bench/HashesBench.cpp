// Costs of the engine's hashes on their hot paths: the CRC-32 key of a name (every event, command and
// resource lookup), the SHA-256 of a 1 MiB buffer (naming client files for download) and one password
// check (every connection attempt or remote-console log-in that carries a password).
#include "Engine/CRC32.h"
#include "Engine/PasswordHash.h"
#include "Engine/SHA256.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

using namespace Tarnwell3D;

namespace
{

void BM_CRC32NameKey(benchmark::State& state)
{
    const char* names[] = {"OnPlayerJoined", "OnResourceStart", "onElementStreamIn", "race", "SpiderMonkey"};
    size_t characters = 0;
    for (auto _ : state)
    {
        for (const char* name : names)
        {
            benchmark::DoNotOptimize(CRC32Hash::GetHash(name, SIZE_MAX, state.range(0) != 0));
            characters += strlen(name);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 5);
    state.SetBytesProcessed(int64_t(characters));
}
BENCHMARK(BM_CRC32NameKey)->Arg(0)->Arg(1)->ArgName("folded");

void BM_CRC32Bytes(benchmark::State& state)
{
    std::vector<uint8_t> data(size_t(1) << 20, 0x5A);
    for (auto _ : state)
    {
        CRC32Hash hash;
        hash.AddBytes(data.data(), data.size());
        benchmark::DoNotOptimize(hash.GetHash());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_CRC32Bytes);

void BM_SHA256OneMiB(benchmark::State& state)
{
    std::vector<uint8_t> data(size_t(1) << 20, 0x5A);
    CSHA256 hash;
    CSHA256::Value value;
    for (auto _ : state)
    {
        hash.AddBytes(data.data(), data.size());
        benchmark::DoNotOptimize(hash.Final(value));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_SHA256OneMiB);

void BM_VerifyPassword(benchmark::State& state)
{
    char record[kPasswordRecordSize];
    size_t length = 0;
    if (!HashPassword("correct horse", record, sizeof(record), &length))
    {
        state.SkipWithError("no password record");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(VerifyPassword("correct horse", record));
}
BENCHMARK(BM_VerifyPassword)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
