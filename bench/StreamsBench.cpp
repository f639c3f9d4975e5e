// Throughput of the binary encoding on packet-sized growable streams: the shape of one element
// sync record (id, position, rotation, flags, a short name) written and read back.
#include <benchmark/benchmark.h>

#include "Engine/BinaryReader.h"
#include "Engine/BinaryWriter.h"
#include "Engine/UnlimitedStream.h"

using namespace Tarnwell3D;

namespace
{

// A record is an int32 id, six floats derived from the id, a uint16, a bool and a string. The
// reader in BM_ReadPacket must take them in exactly this order.
void WriteRecord(CBinaryWriter& writer, int32_t id)
{
    writer.WriteInt32(id);
    for (int i = 0; i < 6; ++i)
        writer.WriteSingle(static_cast<float>(id + i));
    writer.WriteUInt16(0x1234);
    writer.WriteBoolean(true);
    writer.WriteString("vehicle-name");
}

// One packet of range(0) records written into a fresh stream.
void BM_WritePacket(benchmark::State& state)
{
    const int records = static_cast<int>(state.range(0));
    size_t bytes = 0;
    for (auto _ : state)
    {
        // A fresh stream each iteration puts its growth and allocation inside the timing.
        Strong<CUnlimitedStream> stream = Strong<CUnlimitedStream>::Adopt(new CUnlimitedStream());
        CBinaryWriter writer(stream);
        for (int i = 0; i < records; ++i)
            WriteRecord(writer, i);
        // The total length written feeds SetBytesProcessed, so the result is a byte throughput.
        bytes += static_cast<size_t>(stream->GetLength());
        benchmark::DoNotOptimize(stream->GetData());
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_WritePacket)->Arg(1)->Arg(8)->Arg(64);

// The same packet read back, strings included.
void BM_ReadPacket(benchmark::State& state)
{
    const int records = static_cast<int>(state.range(0));
    // The packet is written once, outside the timing. Writer and reader share the one stream.
    Strong<CUnlimitedStream> stream = Strong<CUnlimitedStream>::Adopt(new CUnlimitedStream());
    CBinaryWriter writer(stream);
    for (int i = 0; i < records; ++i)
        WriteRecord(writer, i);
    CBinaryReader reader(stream);
    size_t bytes = 0;
    for (auto _ : state)
    {
        // Rewind lets every iteration read the same bytes again.
        stream->Rewind();
        for (int i = 0; i < records; ++i)
        {
            int32_t id;
            float values[6];
            uint16_t flags;
            bool flag;
            size_t length;
            reader.ReadInt32(&id);
            reader.ReadSingle(values, 6);
            reader.ReadUInt16(&flags);
            reader.ReadBoolean(flag);
            // ReadString returns a buffer that is freed with GFree once DoNotOptimize has used the
            // pointer.
            char* name = reader.ReadString(&length);
            benchmark::DoNotOptimize(name);
            GFree(name);
        }
        bytes += static_cast<size_t>(stream->GetLength());
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_ReadPacket)->Arg(1)->Arg(8)->Arg(64);

// Compact integers of each encoded size.
void BM_Write7BitEncodedInt(benchmark::State& state)
{
    // The arguments select different encoded sizes. With 7 bits per byte, 100 fits in one byte and
    // 300 needs two.
    const int value = static_cast<int>(state.range(0));
    Strong<CUnlimitedStream> stream = Strong<CUnlimitedStream>::Adopt(new CUnlimitedStream());
    CBinaryWriter writer(stream);
    for (auto _ : state)
    {
        // Reset before each batch keeps the 32 writes of one iteration from piling onto those
        // before.
        stream->Reset();
        for (int i = 0; i < 32; ++i)
            writer.Write7BitEncodedInt(value);
    }
    // Items are the integers written: 32 per iteration.
    state.SetItemsProcessed(state.iterations() * 32);
}
BENCHMARK(BM_Write7BitEncodedInt)->Arg(100)->Arg(300)->Arg(-1);

} // namespace

// BENCHMARK_MAIN supplies main for the stream benchmarks.
BENCHMARK_MAIN();
