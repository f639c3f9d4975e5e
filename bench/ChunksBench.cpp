// Cost of loading one document through CElementChunk::Load: XML text (the sample server.xml, read
// from the source tree) and a map-sized binary tree, plain and zlib-compressed.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "Engine/ElementChunk.h"
#include "Engine/MemoryStream.h"
#include "tests/Engine/ChunkFileBuilder.h"

using namespace Tarnwell3D;
using namespace ChunkFileBuilder;

namespace
{
void LoadAll(benchmark::State& State, const Bytes& File)
{
    for (auto _ : State)
    {
        Strong<Stream> pStream = Strong<Stream>::Adopt(new CMemoryStream(File.data(), File.size()));
        std::unique_ptr<CElementChunk> pDocument(CElementChunk::Load(pStream.Get()));
        benchmark::DoNotOptimize(pDocument.get());
    }
    State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(File.size()));
}

// A map of range(0) objects, each an element with a model and a position.
tNode MapDocument(int Objects)
{
    tNode Map = Element("map");
    for (int i = 0; i < Objects; ++i)
        Map.m_Children.push_back(
            Element("object", "", {{"model", std::to_string(1000 + i)}, {"x", "1.5"}, {"y", "-2"}}));
    return Map;
}

void BM_LoadSampleServerXml(benchmark::State& State)
{
    std::ifstream File(BRINDLE_SOURCE_DIR "/sample/server.xml", std::ios::binary);
    std::stringstream Text;
    Text << File.rdbuf();
    const std::string Xml = Text.str();
    LoadAll(State, Bytes(Xml.begin(), Xml.end()));
}

void BM_LoadPlainMap(benchmark::State& State)
{
    LoadAll(State, PlainFile({MapDocument(int(State.range(0)))}, 8));
}

void BM_LoadCompressedMap(benchmark::State& State)
{
    LoadAll(State, CompressedFile({MapDocument(int(State.range(0)))}, 8));
}
} // namespace

BENCHMARK(BM_LoadSampleServerXml);
BENCHMARK(BM_LoadPlainMap)->Arg(100)->Arg(1000);
BENCHMARK(BM_LoadCompressedMap)->Arg(100)->Arg(1000);
BENCHMARK_MAIN();
