// The cost of the per-pass script work. TimerPass: one main-loop pass over a full table of 4,096
// interval timers that all fire (interval 0) with a native callback, so the figure is the
// registry's walk and call overhead. KeyBindTrigger: one key message reaching 100 binds of the
// same key; the counter "ns/bind" gives the cost per bind.
#include <benchmark/benchmark.h>

#include "Scripting/KeyBinds.h"
#include "Scripting/Scripting.h"
#include "Scripting/ScriptingVM.h"
#include "Scripting/TimerHandlers.h"

using namespace Tarnwell3D;

namespace
{

// A callback that only counts, so the registries' own cost is what is measured.
class CCountingFunction : public CFunction
{
public:
    explicit CCountingFunction(CScripting* pScripting) : CFunction(pScripting) {}
    bool Call(const CArguments&, CReturnValue*) override
    {
        ++m_Calls;
        return true;
    }
    int64_t m_Calls = 0;
};

void TimerPass(benchmark::State& State)
{
    CScripting Scripting(nullptr);
    CTimerHandlers Timers(nullptr);
    Timers.RegisterFunctions(&Scripting);
    Strong<CCountingFunction> pFunction = Strong<CCountingFunction>::Adopt(new CCountingFunction(&Scripting));
    for (int i = 0; i < CTimerHandlers::kMaxTimers; ++i)
    {
        Strong<CScriptTimer> pTimer =
            Strong<CScriptTimer>::Adopt(new CScriptTimer(&Timers, nullptr, pFunction.Get(), 0.0, 0));
        Timers.AddTimer(pTimer.Get());
    }
    for (auto _ : State)
        Timers.Process(0.05);
    State.counters["ns/timer"] =
        benchmark::Counter(static_cast<double>(State.iterations() * CTimerHandlers::kMaxTimers),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    Timers.RemoveTimers();
}
BENCHMARK(TimerPass)->Unit(benchmark::kMicrosecond);

void KeyBindTrigger(benchmark::State& State)
{
    constexpr int kBinds = 100;
    CScripting Scripting(nullptr);
    CKeyBinds Binds(nullptr);
    Binds.RegisterFunctions(&Scripting);
    Strong<CCountingFunction> pFunction = Strong<CCountingFunction>::Adopt(new CCountingFunction(&Scripting));
    for (int i = 0; i < kBinds; ++i)
        Binds.AddKeyBind(nullptr, pFunction.Get(), 65, KEYSTATE_DOWN, false);
    CKeySym Key;
    Key.m_iKeyCode = 65;
    for (auto _ : State)
        Binds.Trigger(nullptr, Key, 0, true);
    State.counters["ns/bind"] = benchmark::Counter(static_cast<double>(State.iterations() * kBinds),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    Binds.RemoveHandlers();
}
BENCHMARK(KeyBindTrigger)->Unit(benchmark::kMicrosecond);

} // namespace
BENCHMARK_MAIN();
