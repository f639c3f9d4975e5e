// The cost of the scripting facade. LuaNativeCall: a Lua loop calling a registered native
// function (one integer in, one out) through CNativeState, against the same loop calling a raw
// lua_CFunction (the boxed variant turns the fast native frame off). EventDispatch: one trigger
// reaching range(0) native or Lua handlers; the counter "ns/handler" gives the cost per handler.
#include <benchmark/benchmark.h>

#include <string>

#include "Engine/MemoryStream.h"
#include "LuaScripting/LuaEnvironment.h"
#include "Scripting/EventHandlers.h"

using namespace Tarnwell3D;

namespace
{

// Each timed iteration makes this many calls, and the "ns/call" counter multiplies the iterations
// by it: 50 iterations in one second are 5 000 000 calls, which the inverted rate reports as 200
// ns per call.
constexpr int kCallsPerRun = 100000;

// The native registered as "increment" reads argument 0 as a 32-bit integer and returns it plus
// one. When CheckNumber fails, it returns false without pushing a result.
bool NativeIncrement(CNativeState* state, int, void*)
{
    int32_t value = 0;
    if (!state->CheckNumber(0, value))
        return false;
    state->ReturnNumber(value + 1);
    return true;
}

// Lua baseline without the facade. luaL_checkinteger raises a Lua error on a non-integer first
// argument, and returning 1 hands back the single pushed value.
int RawIncrement(lua_State* state)
{
    lua_pushinteger(state, luaL_checkinteger(state, 1) + 1);
    return 1;
}

// A facade with Lua, the native "increment" and one environment; the log goes nowhere.
class CBenchScripting
{
public:
    // The native and the event functions are registered on the facade before the Lua VM is added
    // and DefineAllClasses runs. The environment is created only after that.
    CBenchScripting()
    {
        m_Context.SetConsole(m_pSink);
        m_Scripting.GetGlobal()->RegisterFunction("increment", "i", NativeIncrement);
        m_Events.RegisterFunctions(&m_Scripting);
        m_pVM = new CLuaScripting(&m_Scripting);
        m_Scripting.AddVM(CLuaScripting::GetId(), m_pVM);
        m_Scripting.DefineAllClasses();
        m_pEnvironment = m_pVM->CreateEnvironment(nullptr, "bench");
        m_Scripting.GetBudget().SetTimeout(0);
    }
    // The environment is destroyed first. stdout is made the console again before the sink is
    // closed, so the context is never left holding a closed FILE.
    ~CBenchScripting()
    {
        m_pEnvironment->Destroy();
        m_Context.SetConsole(stdout);
        fclose(m_pSink);
    }

    // The chunk's success is DoFile's result.
    bool Run(const std::string& code)
    {
        CMemoryStream source(code.data(), code.size());
        return m_pEnvironment->DoFile(&source, "bench.lua");
    }

    // The context is declared first because members initialize in declaration order, and
    // m_Scripting below takes its address.
    Context m_Context;
    FILE* m_pSink = fopen("/dev/null", "w");
    CScripting m_Scripting{&m_Context};
    CEventHandlers m_Events;
    CLuaScripting* m_pVM;
    CScriptEnvironment* m_pEnvironment;
};

// The chunk receives the function as its vararg and feeds x through it kCallsPerRun times. The
// assert fails the chunk unless every call added exactly one, so 100000 calls must end at x ==
// 100000.
const std::string kLoop = "local f = ... local x = 0 for i = 1, " + std::to_string(kCallsPerRun) +
                          " do x = f(x) end assert(x == " + std::to_string(kCallsPerRun) + ")";

void RunLoop(benchmark::State& state, bool throughFacade, bool fast = true)
{
    CBenchScripting bench;
    // This is set before the script is loaded. false gives the boxed variant.
    bench.m_Scripting.SetFastNatives(fast);
    lua_State* lua = bench.m_pVM->GetState();
    // The `...` inside kLoop is therefore the argument of calls.
    bench.Run("calls = function(...) " + kLoop + " end"); // the function to call comes as its argument
    auto* environment = static_cast<CLuaScriptEnvironment*>(bench.m_pEnvironment);
    for (auto _ : state)
    {
        // Push the environment table, fetch "calls" from it, then remove the table so only the
        // function stays below its argument.
        environment->PushTable(lua);
        lua_getfield(lua, -1, "calls");
        lua_remove(lua, -2);
        if (throughFacade)
        {
            // The facade's "increment" is looked up in the environment table the same way.
            environment->PushTable(lua);
            lua_getfield(lua, -1, "increment");
            lua_remove(lua, -2);
        }
        else
            lua_pushcfunction(lua, RawIncrement);
        // One argument and no results. A failure marks the run as skipped, but the timing loop
        // still goes on.
        if (!bench.m_pVM->Call(environment, 1, 0))
            state.SkipWithError("the loop failed");
    }
    // kIsRate divides the call count by elapsed seconds, and kInvert turns that rate into time per
    // call.
    state.counters["ns/call"] = benchmark::Counter(static_cast<double>(state.iterations()) * kCallsPerRun,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void LuaNativeCallThroughFacade(benchmark::State& state)
{
    RunLoop(state, true);
}
BENCHMARK(LuaNativeCallThroughFacade)->Unit(benchmark::kMillisecond);

void LuaNativeCallThroughFacadeBoxed(benchmark::State& state)
{
    RunLoop(state, true, false);
}
BENCHMARK(LuaNativeCallThroughFacadeBoxed)->Unit(benchmark::kMillisecond);

void LuaRawCFunctionCall(benchmark::State& state)
{
    RunLoop(state, false);
}
BENCHMARK(LuaRawCFunctionCall)->Unit(benchmark::kMillisecond);

// Triggers with two arguments and reports the cost per handler reached.
void TriggerRepeatedly(benchmark::State& state, CEventType* type)
{
    // Each handler is called with these two values. The Lua handlers take them as a and b, so
    // every handler adds 1 to count.
    CArgumentArray arguments;
    arguments.AddNumber(int32_t(1));
    arguments.AddString("text");
    for (auto _ : state)
        type->Trigger(arguments);
    // The handler total is iterations times range(0). For example, 10 000 triggers of 100 handlers
    // in one second give 1 000 000 handlers, or 1000 ns per handler.
    state.counters["ns/handler"] = benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

class CCountingHandler : public CEventHandler
{
public:
    // m_Count refers to a counter owned by the caller, which must outlive the handler.
    explicit CCountingHandler(int& count) : CEventHandler(nullptr, nullptr), m_Count(count) {}
    // The event, name and arguments are all ignored, so the native case measures dispatch alone.
    void Execute(CEvent*, const char*, const CArguments&) override { ++m_Count; }

private:
    int& m_Count;
};

void EventDispatchNative(benchmark::State& state)
{
    CEventHandlers events;
    CEventType* type = events.CreateEventType("OnBench", nullptr, -1, true);
    int count = 0;
    for (int64_t i = 0; i < state.range(0); ++i)
        type->AddHandler(new CCountingHandler(count));
    TriggerRepeatedly(state, type);
}
BENCHMARK(EventDispatchNative)->Arg(1)->Arg(100);

void EventDispatchLua(benchmark::State& state)
{
    CBenchScripting bench;
    // The script adds the event, then range(0) closures, each adding its first argument to the
    // global count.
    bench.Run("addEvent('OnBench') count = 0 for i = 1, " + std::to_string(state.range(0)) +
              " do addEventHandler('OnBench', function(event, a, b) count = count + a end) end");
    TriggerRepeatedly(state, bench.m_Events.GetEventType("OnBench"));
}
BENCHMARK(EventDispatchLua)->Arg(1)->Arg(100);

} // namespace

// BENCHMARK_MAIN supplies main, which runs every benchmark registered above.
BENCHMARK_MAIN();
