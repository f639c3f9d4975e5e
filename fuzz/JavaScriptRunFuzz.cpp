// Runs arbitrary bytes as the JavaScript file of a resource: one engine for the process, a fresh
// environment per input with a few native functions and a native class to call, a 50 ms time
// budget so that loops end, and a collection every input so that finalisers run. Script errors
// are expected; crashes, hangs and leaks are not. The engine starts before the first input and is
// shut down before the process exits. Leaks are looked for once, at exit, after that shutdown:
// libFuzzer's check after single inputs sees the engine's own malloc'd memory as leaked, because
// the engine keeps the only pointers to it in the garbage-collected heap it maps itself, which
// LeakSanitizer does not scan; so the target turns that check off (-detect_leaks=0, which a later
// flag on the command line overrides) and the documented command runs to -max_total_time.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Engine/MemoryStream.h"
#include "Engine/ReflectionCalls.h"
#include "JSScripting/JSEnvironment.h"
#include "fuzz/PerInputLeakChecks.h"
#include "fuzz/QuietContext.h"

using namespace Tarnwell3D;

namespace
{

bool Echo(CNativeState* state, int, void*)
{
    state->Return(state->GetArgument(0));
    return true;
}

bool Fail(CNativeState* state, int, void*)
{
    return state->Error("failure");
}

// Keeps its argument until the next call, so functions and objects outlive their script.
bool Keep(CNativeState* state, int, void* user)
{
    CArgument* argument = state->GetArgument(0);
    *static_cast<Strong<CArgument>*>(user) = Strong<CArgument>::Adopt(argument ? argument->Clone() : nullptr);
    return true;
}

// Calls the kept function, if there is one, with the arguments given.
bool CallKept(CNativeState* state, int, void* user)
{
    Strong<CArgument> kept = *static_cast<Strong<CArgument>*>(user);
    if (!kept || !kept->IsFunction() || !kept->ToFunction())
        return state->Error("nothing kept");
    CArgumentArray arguments;
    for (size_t index = 0; index < state->GetArgumentCount(); ++index)
        arguments.Add(state->GetArgument(index));
    CReturnValue result;
    if (!kept->ToFunction()->Call(arguments, &result))
        return state->Error("the kept function failed");
    state->Return(result.GetReturnArgument());
    return true;
}

bool ConstructVector(CNativeState* state, int, void* user)
{
    CVector3D value;
    state->CheckNumber(0, value.x);
    state->CheckNumber(1, value.y);
    state->CheckNumber(2, value.z);
    CBaseObject* vector = new CVector3DObject(value);
    vector->SetReflectedClass(static_cast<ReflectedClass*>(user));
    state->ReturnObject(vector);
    vector->Release();
    return true;
}

bool GetX(CNativeState* state, int, void* user)
{
    CBaseObject* object = nullptr;
    if (!state->GetThis(static_cast<ReflectedClass*>(user), &object))
        return false;
    state->ReturnNumber(static_cast<CVector3DObject*>(object)->m_Value.x);
    return true;
}

struct tFuzzEngine
{
    tFuzzEngine()
    {
        UseQuietContext();
        ReflectedNamespace* global = m_Scripting.GetGlobal();
        global->RegisterFunction("echo", ".", Echo);
        global->RegisterFunction("fail", "", Fail);
        global->RegisterFunction("keep", ".", Keep, &m_Kept);
        global->RegisterFunction("callKept", "*", CallKept, &m_Kept);
        ReflectedClass* vector = global->NewClass("Vec3");
        vector->RegisterConstructor("|fff", ConstructVector, vector);
        vector->AddProperty(vector, "x", ARGUMENT_FLOAT, GetX);
        m_Scripting.GetBudget().SetTimeout(50);
        m_pVM = new CJSScripting(&m_Scripting);
        m_Scripting.AddVM(CJSScripting::GetId(), m_pVM);
        m_Scripting.DefineAllClasses();
        if (CScriptEnvironment* first = m_pVM->CreateEnvironment(nullptr, "start")) // starts the engine
            first->Destroy();
        m_pVM->CollectGarbage();
    }

    CScripting m_Scripting{nullptr};
    CJSScripting* m_pVM;
    Strong<CArgument> m_Kept;
};

tFuzzEngine* s_pEngine = nullptr; // from initialisation to exit, like the server's

void ShutDownEngine()
{
    delete s_pEngine; // runs before the engine library shuts down: that was registered earlier
    s_pEngine = nullptr;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    TurnOffPerInputLeakChecks(argc, argv);
    s_pEngine = new tFuzzEngine();
    std::atexit(ShutDownEngine);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CScriptEnvironment* environment = s_pEngine->m_pVM->CreateEnvironment(nullptr, "fuzz");
    if (!environment)
        return 0;
    CMemoryStream source(data, size);
    environment->DoFile(&source, "fuzz.js");
    s_pEngine->m_Kept.Reset();
    environment->Destroy();
    s_pEngine->m_pVM->CollectGarbage();
    return 0;
}
