// Start-up cost of the game constants: parsing the largest game header into the define table, from
// memory so that only the text work is measured.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "Engine/DefineHandlers.h"
#include "Engine/MemoryStream.h"

using namespace Tarnwell3D;

static std::string ReadSourceFile(const char* relative)
{
    std::ifstream file(std::string(BRINDLE_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

static void BM_ProcessHeader(benchmark::State& state)
{
    const std::string text = ReadSourceFile("data/builtin/GTAInterface/GTASAEnums.h");
    size_t defines = 0;
    for (auto _ : state)
    {
        CDefineHandlers handlers;
        Strong<Stream> source = Strong<Stream>::Adopt(new CMemoryStream(text.data(), text.size()));
        handlers.Process(source, "GTASAEnums.h");
        defines = handlers.GetDefines().size();
        benchmark::DoNotOptimize(defines);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["defines"] = static_cast<double>(defines);
}
BENCHMARK(BM_ProcessHeader);

BENCHMARK_MAIN();
