// Encode and decode of a nested map of mixed values, the shape of element data and of network
// event arguments: range(0) entries, each a map holding numbers, a string, a vector and an array.
#include <benchmark/benchmark.h>

#include <string>

#include "Engine/ArgumentArray.h"
#include "Engine/ArgumentMap.h"
#include "Engine/MemoryStream.h"
#include "Engine/UnlimitedStream.h"

using namespace Tarnwell3D;

namespace
{

// Returns the map holding one reference, which the caller adopts. Each entry holds seven values
// (capacity 8), one of them an items array of three (capacity 4). Entries are keyed entry0, entry1
// and so on.
CArgumentMap* MakeNestedMap(int entries)
{
    CArgumentMap* root = new CArgumentMap(static_cast<size_t>(entries));
    for (int i = 0; i < entries; ++i)
    {
        CArgumentMap* entry = new CArgumentMap(8);
        entry->Set("id", new CArgumentInteger(i));
        entry->Set("score", new CArgumentDouble(i * 1.5));
        entry->Set("health", new CArgumentFloat(100.0f));
        // 11 is the length of "player-name".
        entry->Set("name", new CArgumentString("player-name", 11));
        entry->Set("position", new CArgumentVector3D(CVector3D(1.0f * i, 2.0f, 3.0f)));
        entry->Set("alive", new CArgumentBoolean(true));
        CArgumentArray* items = new CArgumentArray(4);
        // Shifted by 33 bits, so each of these numbers from i = 1 on needs more than 32 bits; for
        // i = 1 it is 8589934592.
        items->AddNumber(int64_t(i) << 33);
        items->AddString("item");
        items->AddNull();
        entry->Set("items", items);
        root->Set("entry" + std::to_string(i), entry);
    }
    return root;
}

void BM_EncodeNestedMap(benchmark::State& state)
{
    Strong<CArgument> map = Strong<CArgument>::Adopt(MakeNestedMap(static_cast<int>(state.range(0))));
    size_t bytes = 0;
    for (auto _ : state)
    {
        // A new stream is made each iteration, so its growth from empty is part of the timing.
        Strong<CUnlimitedStream> stream = Strong<CUnlimitedStream>::Adopt(new CUnlimitedStream());
        if (!map->Write(stream))
            state.SkipWithError("write failed");
        // Summed over all iterations so the reported throughput reflects the encoded size of every
        // run.
        bytes += static_cast<size_t>(stream->GetLength());
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_EncodeNestedMap)->Arg(1)->Arg(16)->Arg(256);

void BM_DecodeNestedMap(benchmark::State& state)
{
    Strong<CArgument> map = Strong<CArgument>::Adopt(MakeNestedMap(static_cast<int>(state.range(0))));
    Strong<CUnlimitedStream> encoded = Strong<CUnlimitedStream>::Adopt(new CUnlimitedStream());
    // Encoded once, outside the timed loop; the decode loop only reads these bytes.
    map->Write(encoded);
    const size_t length = static_cast<size_t>(encoded->GetLength());
    for (auto _ : state)
    {
        // A fresh stream each iteration starts reading at the beginning of the encoded bytes.
        Strong<Stream> input = Strong<Stream>::Adopt(new CMemoryStream(encoded->GetData(), length));
        Strong<CArgument> read = Strong<CArgument>::Adopt(new CArgumentMap());
        if (!read->Read(input))
            state.SkipWithError("read failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(length * state.iterations()));
}
BENCHMARK(BM_DecodeNestedMap)->Arg(1)->Arg(16)->Arg(256);

void BM_CloneNestedMap(benchmark::State& state)
{
    Strong<CArgument> map = Strong<CArgument>::Adopt(MakeNestedMap(static_cast<int>(state.range(0))));
    for (auto _ : state)
    {
        Strong<CArgument> copy = Strong<CArgument>::Adopt(map->Clone());
        // Keeps the copy observable so the clone is not optimized away.
        benchmark::DoNotOptimize(copy.Get());
    }
}
BENCHMARK(BM_CloneNestedMap)->Arg(16);

} // namespace

BENCHMARK_MAIN();
