// The cost of a native call from Squirrel. SquirrelNativeCall: a Squirrel loop calling a
// registered native function (one integer in, one out) through CNativeState, against the same
// loop calling a raw SQFUNCTION; the boxed variant turns the fast native frame off. The counter
// "ns/call" gives the cost per call.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "Engine/MemoryStream.h"
#include "SquirrelScripting/SqEnvironment.h"

using namespace Tarnwell3D;

namespace
{

// The number of calls one Squirrel loop makes. The "ns/call" counter divides the time by
// iterations times this.
constexpr int kCallsPerRun = 100000;

bool NativeIncrement(CNativeState* state, int, void*)
{
    int32_t value = 0;
    if (!state->CheckNumber(0, value))
        return false;
    state->ReturnNumber(value + 1);
    return true;
}

// In a Squirrel native, stack index 1 holds the environment (this), so the integer argument is at
// index 2. A non-integer throws, and returning 1 hands back the pushed value.
SQInteger RawIncrement(HSQUIRRELVM vm)
{
    SQInteger value = 0;
    if (SQ_FAILED(sq_getinteger(vm, 2, &value)))
        return sq_throwerror(vm, "integer expected");
    sq_pushinteger(vm, value + 1);
    return 1;
}

// Everything is built inside RunLoop. The inner block ends CScripting's life before the console is
// reset to stdout and the sink is closed.
void RunLoop(benchmark::State& state, bool throughFacade, bool fast = true)
{
    Context context;
    FILE* sink = fopen("/dev/null", "w");
    context.SetConsole(sink);
    {
        CScripting scripting(&context);
        scripting.GetGlobal()->RegisterFunction("increment", "i", NativeIncrement);
        auto* vm = new CSqScripting(&scripting);
        scripting.AddVM(CSqScripting::GetId(), vm);
        scripting.DefineAllClasses();
        scripting.GetBudget().SetTimeout(0);
        // This is set before the environment is created and the script is loaded. false gives the
        // boxed variant.
        scripting.SetFastNatives(fast);
        auto* environment = static_cast<CSqScriptEnvironment*>(vm->CreateEnvironment(nullptr, "bench"));
        const std::string count = std::to_string(kCallsPerRun);
        // calls(f) passes x through f count times, and the assert fails the call unless each call
        // added one.
        const std::string code = "function calls(f) { local x = 0; for (local i = 0; i < " + count +
                                 "; i++) x = f(x); assert(x == " + count + "); }";
        CMemoryStream source(code.data(), code.size());
        environment->DoFile(&source, "bench.nut");
        HSQUIRRELVM thread = environment->GetThread();
        for (auto _ : state)
        {
            // Fetch the closure "calls" from the root table, then remove the table, leaving the
            // closure on top.
            environment->PushRootTable(thread);
            sq_pushstring(thread, "calls", -1);
            sq_get(thread, -2);
            sq_remove(thread, -2);
            // This root table is the `this` of the call, which is why Call is given two
            // parameters: this and f.
            environment->PushRootTable(thread);
            if (throughFacade)
            {
                environment->PushRootTable(thread);
                sq_pushstring(thread, "increment", -1);
                sq_get(thread, -2);
                sq_remove(thread, -2);
            }
            else
                sq_newclosure(thread, RawIncrement, 0);
            // Two parameters, no return value. A failure skips the run without leaving the loop.
            if (!vm->Call(environment, 2, false))
                state.SkipWithError("the loop failed");
        }
        // The environment is destroyed while its CScripting still exists.
        environment->Destroy();
    }
    context.SetConsole(stdout);
    fclose(sink);
    // The rate is inverted into time per call, as in the Lua benchmark.
    state.counters["ns/call"] = benchmark::Counter(static_cast<double>(state.iterations()) * kCallsPerRun,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void SquirrelNativeCallThroughFacade(benchmark::State& state)
{
    RunLoop(state, true);
}
BENCHMARK(SquirrelNativeCallThroughFacade)->Unit(benchmark::kMillisecond);

void SquirrelNativeCallThroughFacadeBoxed(benchmark::State& state)
{
    RunLoop(state, true, false);
}
BENCHMARK(SquirrelNativeCallThroughFacadeBoxed)->Unit(benchmark::kMillisecond);

void SquirrelRawNativeCall(benchmark::State& state)
{
    RunLoop(state, false);
}
BENCHMARK(SquirrelRawNativeCall)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
