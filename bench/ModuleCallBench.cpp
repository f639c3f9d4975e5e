// The cost of calling a native module's function from each language against a native function
// of the facade doing the same work (two integers in, their sum out): the module's callback sees
// the call through INativeState, the facade's through CNativeState. Each iteration runs a script
// loop of kCallsPerLoop calls; items are calls.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "Engine/MemoryStream.h"
#include "Engine/ReflectionInterfaces.h"
#include "JSScripting/JSScripting.h"
#include "LuaScripting/LuaScripting.h"
#include "Scripting/Scripting.h"
#include "SquirrelScripting/SqScripting.h"

using namespace Tarnwell3D;

namespace
{

constexpr int kCallsPerLoop = 100000;

bool NativeAdd(CNativeState* state, int, void*)
{
    int32_t a = 0;
    int32_t b = 0;
    if (!state->CheckNumber(0, a) || !state->CheckNumber(1, b))
        return false;
    state->ReturnNumber(a + b);
    return true;
}

bool ModuleAdd(INativeState* state, int, void*)
{
    int32_t a = 0;
    int32_t b = 0;
    if (state->CheckInt32(0, &a) != RESULT_OK || state->CheckInt32(1, &b) != RESULT_OK)
        return false;
    state->ReturnInt32(a + b);
    return true;
}

enum eLanguage
{
    LANGUAGE_LUA,
    LANGUAGE_JAVASCRIPT,
    LANGUAGE_SQUIRREL,
};

// One facade with one engine, both functions and one environment; the log goes nowhere.
class CModuleBench
{
public:
    explicit CModuleBench(eLanguage language) : m_Language(language)
    {
        m_Context.SetConsole(m_pSink);
        m_Scripting.GetGlobal()->RegisterFunction("nativeAdd", "ii", NativeAdd);
        // Registered as a module registers it, through its namespace interface.
        CNamespaceInterface* global = new CNamespaceInterface(m_Scripting.GetGlobal());
        global->RegisterFunction("moduleAdd", "ii", ModuleAdd, nullptr);
        global->Release();
        CScriptingVM* vm = nullptr;
        if (language == LANGUAGE_LUA)
            m_Scripting.AddVM(CLuaScripting::GetId(), vm = new CLuaScripting(&m_Scripting));
        else if (language == LANGUAGE_JAVASCRIPT)
            m_Scripting.AddVM(CJSScripting::GetId(), vm = new CJSScripting(&m_Scripting));
        else
            m_Scripting.AddVM(CSqScripting::GetId(), vm = new CSqScripting(&m_Scripting));
        m_Scripting.DefineAllClasses();
        m_Scripting.GetBudget().SetTimeout(0);
        m_pEnvironment = vm->CreateEnvironment(nullptr, "bench");
    }
    ~CModuleBench()
    {
        m_pEnvironment->Destroy();
        m_Context.SetConsole(stdout);
        fclose(m_pSink);
    }

    // The loop calling `function` kCallsPerLoop times, in the engine's language.
    bool RunLoop(const char* function)
    {
        const std::string count = std::to_string(kCallsPerLoop);
        std::string code;
        if (m_Language == LANGUAGE_LUA)
            code = std::string("local f = ") + function + " local x = 0 for i = 1, " + count +
                   " do x = f(x, 1) end assert(x == " + count + ")";
        else if (m_Language == LANGUAGE_JAVASCRIPT)
            code = "{ let x = 0; for (let i = 0; i < " + count + "; ++i) x = " + function +
                   "(x, 1); if (x !== " + count + ") throw new Error('wrong sum'); }"; // each run declares x afresh
        else
            code = "local x = 0; for (local i = 0; i < " + count + "; ++i) x = " + function +
                   "(x, 1); assert(x == " + count + ");";
        CMemoryStream source(code.data(), code.size());
        return m_pEnvironment->DoFile(&source, m_Language == LANGUAGE_LUA          ? "bench.lua"
                                               : m_Language == LANGUAGE_JAVASCRIPT ? "bench.js"
                                                                                   : "bench.nut");
    }

private:
    eLanguage m_Language;
    Context m_Context;
    FILE* m_pSink = fopen("/dev/null", "w");
    CScripting m_Scripting{&m_Context};
    CScriptEnvironment* m_pEnvironment;
};

void CallLoop(benchmark::State& state, eLanguage language, const char* function)
{
    CModuleBench bench(language);
    for (auto _ : state)
        if (!bench.RunLoop(function))
        {
            state.SkipWithError("the loop failed");
            break;
        }
    state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
}

} // namespace

BENCHMARK_CAPTURE(CallLoop, LuaFacade, LANGUAGE_LUA, "nativeAdd")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CallLoop, LuaModule, LANGUAGE_LUA, "moduleAdd")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CallLoop, JavaScriptFacade, LANGUAGE_JAVASCRIPT, "nativeAdd")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CallLoop, JavaScriptModule, LANGUAGE_JAVASCRIPT, "moduleAdd")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CallLoop, SquirrelFacade, LANGUAGE_SQUIRREL, "nativeAdd")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CallLoop, SquirrelModule, LANGUAGE_SQUIRREL, "moduleAdd")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
