// The JavaScript engine: start-up and shutdown of the context, the time budget, entries into
// script code, and the release of native objects after collections.
#include "JSScripting/JSScripting.h"

#include <js/Exception.h>
#include <js/Initialization.h>
#include <js/MemoryCallbacks.h>
#include <js/Promise.h>
#include <js/Realm.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "JSScripting/JSEnvironment.h"
#include "JSScripting/JSJobQueue.h"
#include "Scripting/ScriptErrorLog.h"

namespace Tarnwell3D
{

constexpr uint32_t kNurseryBytes = 0x1000000;
// Deep recursion becomes a script error well before the main thread's 8 MiB stack runs out, with
// room left for the native frames between nested script calls.
constexpr size_t kNativeStackQuota = 1024 * 1024;
// How often the watchdog asks a running script to look at the clock.
constexpr auto kWatchdogInterval = std::chrono::milliseconds(5);

const JSClass kJSGlobalClass = {"global", JSCLASS_GLOBAL_FLAGS, &JS::DefaultGlobalClassOps, nullptr, nullptr, nullptr};

namespace
{

bool InterruptCallback(JSContext* cx)
{
    CJSScripting* vm = CJSScripting::FromContext(cx);
    if (!vm->GetScripting()->GetBudget().Expired())
        return true;
    vm->RecordBudgetStop();
    return false; // stops the script; no handler can catch it
}

// Called where an allocation failed, before a script can catch the error: the environment
// running then met the heap limit and is stopped by the resource manager, caught or not.
void MarkRunningOverMemoryBudget(JSContext*, void* data)
{
    if (CJSScriptEnvironment* environment = static_cast<CJSScripting*>(data)->GetRunningEnvironment())
        environment->MarkOverMemoryBudget();
}

void UpdateWeakPointers(JSTracer* tracer, void* data)
{
    static_cast<CJSScripting*>(data)->UpdateWeakPointers(tracer);
}

void TrackRejection(JSContext*, bool, JS::HandleObject promise, JS::PromiseRejectionHandlingState state, void* data)
{
    static_cast<CJSScripting*>(data)->GetJobQueue()->TrackRejection(
        promise, state == JS::PromiseRejectionHandlingState::Handled);
}

// The engine is initialised once per process; the diagnostic (null on success) is kept.
const char* InitialiseEngine()
{
    static const char* s_pDiagnostic = []
    {
        const char* diagnostic = JS_InitWithFailureDiagnostic();
        if (!diagnostic)
            std::atexit(JS_ShutDown); // every context is gone by then: the facade dies before exit
        return diagnostic;
    }();
    return s_pDiagnostic;
}

} // namespace

CJSScripting::CJSScripting(CScripting* scripting) : CScriptingVM(scripting) {}

CJSScripting::~CJSScripting()
{
    StopWatchdog();
    if (!m_cx)
        return;
    // Everything native code still holds must let go of the engine while the context exists.
    for (CJSScriptEnvironment* environment : std::unordered_set<CJSScriptEnvironment*>(m_Environments))
        environment->Detach();
    m_Environments.clear();
    for (CJSReferenceable* record : std::unordered_set<CJSReferenceable*>(m_Records))
        record->Detach();
    m_Records.clear();
    m_pJobQueue->Clear();
    for (CJSRoot* root : std::unordered_set<CJSRoot*>(m_Roots))
        root->Detach();
    m_Roots.clear();
    JS_DestroyContext(m_cx); // finalises every wrapper, queueing its object
    m_cx = nullptr;
    ReleaseFinalised();
}

bool CJSScripting::Start()
{
    if (m_cx)
        return true;
    if (m_bStartFailed)
        return false;
    if (const char* diagnostic = InitialiseEngine())
    {
        Context::LogError("%s", diagnostic);
        m_bStartFailed = true;
        return false;
    }
    // The script memory budget is the engine's heap limit: one heap serves every resource, and
    // the resource whose code meets the limit is the one stopped.
    size_t heapLimit = GetScripting()->GetMemoryBudget().GetLimitBytes();
    m_cx = JS_NewContext(heapLimit == 0 || heapLimit > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(heapLimit));
    if (!m_cx)
    {
        Context::LogError("JavaScript: cannot create the engine context");
        m_bStartFailed = true;
        return false;
    }
    JS_SetContextPrivate(m_cx, this);
    JS::SetOutOfMemoryCallback(m_cx, MarkRunningOverMemoryBudget, this);
    JS_SetGCParameter(m_cx, JSGC_MAX_NURSERY_BYTES, kNurseryBytes);
    JS_SetNativeStackQuota(m_cx, kNativeStackQuota);
    if (!JS::InitSelfHostedCode(m_cx))
    {
        Context::LogError("JavaScript: the engine's built-in code failed to start");
        JS_DestroyContext(m_cx);
        m_cx = nullptr;
        m_bStartFailed = true;
        return false;
    }
    m_pJobQueue = std::make_unique<CJSJobQueue>(this);
    JS::SetJobQueue(m_cx, m_pJobQueue.get());
    JS::SetPromiseRejectionTrackerCallback(m_cx, TrackRejection, this);
    JS_AddInterruptCallback(m_cx, InterruptCallback);
    JS_AddWeakPointerZonesCallback(m_cx, Tarnwell3D::UpdateWeakPointers, this);

    JS::RealmOptions options;
    JS::RootedObject global(m_cx, JS_NewGlobalObject(m_cx, &kJSGlobalClass, nullptr, JS::FireOnNewGlobalHook, options));
    if (!global)
    {
        Context::LogError("JavaScript: cannot create the template global object");
        JS_ClearPendingException(m_cx);
        m_pJobQueue.reset();
        JS_DestroyContext(m_cx);
        m_cx = nullptr;
        m_bStartFailed = true;
        return false;
    }
    m_TemplateGlobal.Set(this, global);
    {
        JSAutoRealm realm(m_cx, global);
        JS::InitRealmStandardClasses(m_cx);
    }
    StartWatchdog();
    if (m_bDefineRequested)
        return DefineClasses();
    return true;
}

bool CJSScripting::DefineClasses()
{
    if (!m_cx)
    {
        m_bDefineRequested = true; // published when the first environment starts the engine
        return true;
    }
    JS::RootedObject global(m_cx, m_TemplateGlobal.GetObject());
    JSAutoRealm realm(m_cx, global);
    if (DefineClassTree(GetScripting()->GetGlobal(),
                        [this](ReflectedClass* reflectedClass) { return GetClassRecord(reflectedClass) != nullptr; }))
        return true;
    Context::LogError("JavaScript: cannot publish the classes: %s", g_szError);
    JS_ClearPendingException(m_cx);
    return false;
}

void CJSScripting::CollectGarbage()
{
    if (!m_cx)
        return;
    JS_GC(m_cx);
    if (m_Depth == 0)
        ReleaseFinalised();
}

int64_t CJSScripting::GetMemoryBytes()
{
    return m_cx ? static_cast<int64_t>(JS_GetGCParameter(m_cx, JSGC_BYTES)) : -1;
}

CScriptEnvironment* CJSScripting::CreateEnvironment(const char* name)
{
    if (!Start())
        return nullptr;
    CJSScriptEnvironment* environment = new CJSScriptEnvironment(this, name);
    if (!environment->Create(m_TemplateGlobal.GetObject()))
    {
        environment->Destroy();
        return nullptr;
    }
    return environment;
}

CJSScriptEnvironment* CJSScripting::EnvironmentOf(JSObject* object)
{
    JS::Realm* realm = JS::GetObjectRealmOrNull(object);
    return realm ? static_cast<CJSScriptEnvironment*>(JS::GetRealmPrivate(realm)) : nullptr;
}

bool CJSScripting::Run(CJSScriptEnvironment* environment, const std::function<bool()>& body)
{
    JS::RootedObject global(m_cx, environment->GetGlobal());
    if (!global)
        return false;
    JSAutoRealm realm(m_cx, global);
    bool outermost = m_Depth++ == 0 && !m_bDraining;
    if (outermost)
        SetInScript(true);
    bool succeeded;
    environment->AddRef(); // the promise jobs and released wrappers below may drop the last other one
    {
        CScriptEntryScope<CJSScriptEnvironment> entry(m_RunningEnvironments, environment, nullptr);
        {
            CScriptBudgetScope budget(GetScripting()->GetBudget());
            succeeded = body();
        }
        if (!succeeded && JS_IsThrowingOutOfMemory(m_cx))
        {
            JS_ClearPendingException(m_cx);
            LogScriptError(environment->GetName(),
                           "not enough memory: the JavaScript heap is at the script memory limit of " +
                               std::to_string(GetScripting()->GetMemoryBudget().GetLimitMegabytes()) + " MB");
        }
        else if (!succeeded)
            HandleError(environment);
    }
    --m_Depth;
    if (outermost)
    {
        m_bDraining = true;
        m_pJobQueue->Drain();
        m_bDraining = false;
        SetInScript(false);
        m_bStoppedByBudget = false;
        m_BudgetStopPlace.clear();
    }
    if (m_Depth == 0 && !m_bDraining)
        ReleaseFinalised();
    environment->Release();
    return succeeded;
}

void CJSScripting::ReleaseFinalised()
{
    while (!m_PendingReleases.empty())
    {
        std::vector<CJSWrapperData*> pending;
        pending.swap(m_PendingReleases);
        for (CJSWrapperData* data : pending)
            delete data; // may run destructors that call into the engine: we are outside the collection
    }
}

void CJSScripting::UpdateWeakPointers(JSTracer* tracer)
{
    for (CJSReferenceable* record : m_Records)
        record->UpdateAfterCollection(tracer);
}

void CJSScripting::SetInScript(bool inScript)
{
    {
        std::lock_guard<std::mutex> lock(m_WatchdogMutex);
        m_bInScript = inScript;
    }
    if (inScript)
        m_WatchdogWake.notify_one();
}

void CJSScripting::StartWatchdog()
{
    m_Watchdog = std::thread([this] { WatchRunningScripts(); });
}

void CJSScripting::StopWatchdog()
{
    if (!m_Watchdog.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_WatchdogMutex);
        m_bWatchdogStop = true;
    }
    m_WatchdogWake.notify_one();
    m_Watchdog.join();
}

// Asks the engine to run the interrupt callback every few milliseconds while a script runs; the
// callback, on the main thread, compares the facade's clock with the budget.
void CJSScripting::WatchRunningScripts()
{
    std::unique_lock<std::mutex> lock(m_WatchdogMutex);
    while (!m_bWatchdogStop)
    {
        if (!m_bInScript)
        {
            m_WatchdogWake.wait(lock);
            continue;
        }
        m_WatchdogWake.wait_for(lock, kWatchdogInterval);
        if (m_bInScript && !m_bWatchdogStop)
            JS_RequestInterruptCallback(m_cx);
    }
}

} // namespace Tarnwell3D
