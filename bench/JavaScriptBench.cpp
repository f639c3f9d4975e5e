// The cost of one call from JavaScript into native code: `nothing(i)` goes through the facade
// (argument conversion, CNativeState, the reflection entry), `rawNothing(i)` is a bare engine
// native. The boxed variant turns the fast native frame off, so every argument is a CArgument.
// Each benchmark iteration runs a script loop of kCallsPerLoop calls; items are calls.
#include <benchmark/benchmark.h>

#include <js/PropertyAndElement.h>

#include <memory>

#include "Engine/MemoryStream.h"
#include "JSScripting/JSEnvironment.h"

using namespace Tarnwell3D;

namespace
{

constexpr int32_t kCallsPerLoop = 1000;

bool Nothing(CNativeState*, int, void*)
{
    return true;
}

bool RawNothing(JSContext*, unsigned argc, JS::Value* vp)
{
    JS::CallArgsFromVp(argc, vp).rval().setUndefined();
    return true;
}

bool Keep(CNativeState* state, int, void* user)
{
    *static_cast<Strong<CArgument>*>(user) = Strong<CArgument>::Adopt(state->GetArgument(0)->Clone());
    return true;
}

// One engine with both functions and the two loops, kept as CFunctions.
class CCallBench
{
public:
    CCallBench()
    {
        m_Scripting.GetGlobal()->RegisterFunction("nothing", "i", Nothing);
        m_Scripting.GetGlobal()->RegisterFunction("keepFacadeLoop", "c", Keep, &m_FacadeLoop);
        m_Scripting.GetGlobal()->RegisterFunction("keepRawLoop", "c", Keep, &m_RawLoop);
        m_pVM = new CJSScripting(&m_Scripting);
        m_Scripting.AddVM(CJSScripting::GetId(), m_pVM);
        m_Scripting.DefineAllClasses();
        m_pEnvironment = static_cast<CJSScriptEnvironment*>(m_pVM->CreateEnvironment(nullptr, "bench"));
        JSContext* cx = m_pVM->GetContext();
        JS::RootedObject global(cx, m_pEnvironment->GetGlobal());
        {
            JSAutoRealm realm(cx, global);
            JS_DefineFunction(cx, global, "rawNothing", RawNothing, 1, 0);
        }
        const char code[] = "keepFacadeLoop(n => { for (let i = 0; i < n; ++i) nothing(i) });\n"
                            "keepRawLoop(n => { for (let i = 0; i < n; ++i) rawNothing(i) });";
        CMemoryStream source(code, sizeof(code) - 1);
        m_pEnvironment->DoFile(&source, "bench.js");
    }
    ~CCallBench()
    {
        m_FacadeLoop.Reset();
        m_RawLoop.Reset();
        m_pEnvironment->Destroy();
    }

    void SetFastNatives(bool enabled) { m_Scripting.SetFastNatives(enabled); }

    Strong<CArgument> m_FacadeLoop;
    Strong<CArgument> m_RawLoop;

private:
    Context m_Context;
    CScripting m_Scripting{nullptr};
    CJSScripting* m_pVM;
    CJSScriptEnvironment* m_pEnvironment;
};

CCallBench& Bench()
{
    static CCallBench s_Bench;
    return s_Bench;
}

void RunLoop(benchmark::State& state, const Strong<CArgument>& loop)
{
    if (!loop || !loop->IsFunction())
    {
        state.SkipWithError("the loop did not compile");
        return;
    }
    CArgumentArray arguments;
    arguments.AddNumber(kCallsPerLoop);
    for (auto _ : state)
        if (!loop->ToFunction()->Call(arguments, nullptr))
            state.SkipWithError("the loop failed");
    state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
}

void BM_NativeCallThroughFacade(benchmark::State& state)
{
    RunLoop(state, Bench().m_FacadeLoop);
}

void BM_NativeCallThroughFacadeBoxed(benchmark::State& state)
{
    Bench().SetFastNatives(false);
    RunLoop(state, Bench().m_FacadeLoop);
    Bench().SetFastNatives(true);
}

void BM_RawEngineNativeCall(benchmark::State& state)
{
    RunLoop(state, Bench().m_RawLoop);
}

} // namespace

BENCHMARK(BM_NativeCallThroughFacade);
BENCHMARK(BM_NativeCallThroughFacadeBoxed);
BENCHMARK(BM_RawEngineNativeCall);
BENCHMARK_MAIN();
