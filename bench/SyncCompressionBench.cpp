// What ENet's range coder saves and costs on the server's largest traffic: datagram-sized sync
// messages of player records, and, for comparison, the small reliable messages of a chat line.
// Counters: "ratio" is compressed bytes over original bytes (1 when the coder declines), and the
// byte rate is of original bytes, so the cost of compressing the sync of a full server follows from
// the server's outgoing sync bytes a second.
#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <random>
#include <vector>

#include "tools/ProtocolClient/ElementMessages.h"

using namespace ProtoClient;

namespace
{
constexpr size_t kDatagramBytes = 1200;
constexpr int32_t kPlayerType = 0x1F; // any type: the coder sees bytes

// Players spread over `spread` metres, walking or driving: the records a full server relays.
std::vector<tElementRecord> PlayerRecords(int players, float spread)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> place(-spread / 2, spread / 2);
    std::uniform_real_distribution<float> speed(-0.5f, 0.5f);
    std::uniform_real_distribution<float> turn(-3.14159f, 3.14159f);
    std::vector<tElementRecord> records;
    for (int index = 0; index < players; ++index)
    {
        tPlayerSync sync;
        sync.position[0] = 200 + place(random);
        sync.position[1] = -400 + place(random);
        sync.position[2] = 12 + place(random) / 100;
        for (float& value : sync.velocity)
            value = speed(random);
        sync.heading = turn(random);
        sync.health = index % 3 == 0 ? 100.0f : 37.5f + index;
        sync.weapon = static_cast<uint16_t>(index % 4);
        sync.ammunition = static_cast<uint16_t>(index * 7 % 250);
        records.push_back({kPlayerType, index + 1, EncodePlayerSyncBody(sync)});
    }
    return records;
}

// The records cut into complete sync messages of at most one datagram each, as the server sends them.
std::vector<Bytes> CutIntoDatagrams(const std::vector<tElementRecord>& records)
{
    std::vector<Bytes> messages;
    std::vector<tElementRecord> batch;
    for (const tElementRecord& record : records)
    {
        batch.push_back(record);
        if (EncodeSync(batch).size() > kDatagramBytes && batch.size() > 1)
        {
            batch.pop_back();
            messages.push_back(EncodeSync(batch));
            batch = {record};
        }
    }
    if (!batch.empty())
        messages.push_back(EncodeSync(batch));
    return messages;
}

std::vector<Bytes> ChatLines()
{
    std::vector<Bytes> messages;
    for (int index = 0; index < 64; ++index)
    {
        std::string line = "Player" + std::to_string(index) + ": meet at the docks, bring a car";
        messages.emplace_back(line.begin(), line.end());
    }
    return messages;
}

// Compresses every message as ENet does (declining when the result is not smaller).
void Compress(benchmark::State& state, const std::vector<Bytes>& messages)
{
    void* coder = enet_range_coder_create();
    std::vector<enet_uint8> output(kDatagramBytes * 2);
    size_t original = 0;
    size_t sent = 0;
    for (auto _ : state)
    {
        original = 0;
        sent = 0;
        for (const Bytes& message : messages)
        {
            ENetBuffer buffer{const_cast<uint8_t*>(message.data()), message.size()};
            size_t size = enet_range_coder_compress(coder, &buffer, 1, message.size(), output.data(), message.size());
            benchmark::DoNotOptimize(output.data());
            original += message.size();
            sent += size > 0 ? size : message.size();
        }
    }
    enet_range_coder_destroy(coder);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * original));
    state.counters["ratio"] = static_cast<double>(sent) / static_cast<double>(original);
    state.counters["messages"] = static_cast<double>(messages.size());
}

void Decompress(benchmark::State& state, const std::vector<Bytes>& messages)
{
    void* coder = enet_range_coder_create();
    std::vector<std::vector<enet_uint8>> packed;
    std::vector<size_t> sizes;
    for (const Bytes& message : messages)
    {
        std::vector<enet_uint8> output(kDatagramBytes * 2);
        ENetBuffer buffer{const_cast<uint8_t*>(message.data()), message.size()};
        size_t size = enet_range_coder_compress(coder, &buffer, 1, message.size(), output.data(), message.size());
        if (size == 0)
            continue; // sent as it is: nothing to decompress
        output.resize(size);
        packed.push_back(std::move(output));
        sizes.push_back(message.size());
    }
    std::vector<enet_uint8> restored(kDatagramBytes * 2);
    size_t original = 0;
    for (auto _ : state)
    {
        original = 0;
        for (size_t index = 0; index < packed.size(); ++index)
        {
            enet_range_coder_decompress(coder, packed[index].data(), packed[index].size(), restored.data(),
                                        restored.size());
            benchmark::DoNotOptimize(restored.data());
            original += sizes[index];
        }
    }
    enet_range_coder_destroy(coder);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * original));
}

void BM_CompressSync(benchmark::State& state)
{
    Compress(state, CutIntoDatagrams(PlayerRecords(127, static_cast<float>(state.range(0)))));
}
BENCHMARK(BM_CompressSync)->ArgName("spread_m")->Arg(20)->Arg(3000);

void BM_DecompressSync(benchmark::State& state)
{
    Decompress(state, CutIntoDatagrams(PlayerRecords(127, static_cast<float>(state.range(0)))));
}
BENCHMARK(BM_DecompressSync)->ArgName("spread_m")->Arg(20)->Arg(3000);

void BM_CompressChat(benchmark::State& state)
{
    Compress(state, ChatLines());
}
BENCHMARK(BM_CompressChat);
} // namespace

BENCHMARK_MAIN();
