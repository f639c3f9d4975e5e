// Cost of running whole programs on our Squirrel VM: recursive fib(30), a 10-million-step numeric
// loop, 1 million table inserts and lookups, string building and splitting, sorting 300 000
// numbers with a script comparator, and 1 million method calls. Each program is compiled once
// and run once per iteration; the same programs in Lua sit beside them in bench/squirrel/.
#include "Squirrel/squirrel.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

namespace
{
std::string ReadProgram(const char* name)
{
    std::ifstream in(std::string(SQ_BENCH_DIR) + "/" + name + ".nut", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void RunProgram(benchmark::State& state, const char* name)
{
    std::string source = ReadProgram(name);
    HSQUIRRELVM v = sq_open(1024);
    if (SQ_FAILED(sq_compilebuffer(v, source.data(), SQInteger(source.size()), name, SQFalse)))
    {
        state.SkipWithError("compile failed");
        sq_close(v);
        return;
    }
    for (auto _ : state)
    {
        sq_push(v, -1);
        sq_pushroottable(v);
        if (SQ_FAILED(sq_call(v, 1, SQTrue, SQFalse)))
        {
            state.SkipWithError("script failed");
            break;
        }
        sq_pop(v, 2);
    }
    sq_close(v);
}

void BM_Fib30(benchmark::State& state)
{
    RunProgram(state, "fib");
}
void BM_NumericLoop10M(benchmark::State& state)
{
    RunProgram(state, "loop");
}
void BM_TableInsertLookup1M(benchmark::State& state)
{
    RunProgram(state, "table");
}
void BM_StringBuildSplit(benchmark::State& state)
{
    RunProgram(state, "string");
}
void BM_ArraySort300K(benchmark::State& state)
{
    RunProgram(state, "sort");
}
void BM_MethodCalls1M(benchmark::State& state)
{
    RunProgram(state, "method");
}
} // namespace

BENCHMARK(BM_Fib30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NumericLoop10M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableInsertLookup1M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringBuildSplit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArraySort300K)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MethodCalls1M)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
