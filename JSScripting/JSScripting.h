// CJSScripting: the SpiderMonkey 102 engine behind the facade. One JSContext serves the server;
// each resource's environment is its own realm and global (CJSScriptEnvironment), all in one
// compartment so that one wrapper per native object serves every resource. This class starts the
// engine on the first environment, publishes the reflection tree as constructors, prototypes and
// functions, converts values both ways, tracks the running environment, drains promise jobs after
// the outermost script entry, and enforces the facade's time budget through the interrupt
// callback (a watchdog thread only requests the interrupt). Owned by CScripting; main thread.
#pragma once

#include <jsapi.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "JSScripting/JSReferenceable.h"
#include "JSScripting/JSRoot.h"
#include "Scripting/NativeFramePool.h"
#include "Scripting/ScriptEntry.h"
#include "Scripting/Scripting.h"
#include "Scripting/ValueVisitor.h"
#include "Scripting/ScriptingVM.h"

namespace Tarnwell3D
{

class CJSScriptEnvironment;
class CJSJobQueue;

// The class of every global object: the template's and each environment's.
extern const JSClass kJSGlobalClass;

// A class published in the engine: its JavaScript class, prototype and constructor.
struct tJSClassRecord
{
    JSClass m_Class;
    ReflectedClass* m_pClass;
    CJSRoot m_Prototype;
    CJSRoot m_Constructor;
};

// What an engine function made for a reflected entry calls.
struct tJSNativeEntry
{
    CJSScripting* m_pVM;
    const ScriptFunction* m_pFunction;
    void* m_pUser;
    bool m_bThisCall;
};

// Room on the caller's stack for the UTF-8 texts of one fast native call's string arguments.
class CJSTextArena
{
public:
    // `size` bytes, or null when they do not fit (the call is then boxed).
    char* Take(size_t size)
    {
        if (size > sizeof(m_Text) - m_Used)
            return nullptr;
        char* text = m_Text + m_Used;
        m_Used += size;
        return text;
    }

private:
    char m_Text[512];
    size_t m_Used = 0;
};

class CJSScripting : public CScriptingVM
{
public:
    explicit CJSScripting(CScripting* scripting);
    ~CJSScripting() override;

    static uint32_t GetId() { return CScripting::GetVMId("SpiderMonkey"); }
    static CJSScripting* FromContext(JSContext* cx) { return static_cast<CJSScripting*>(JS_GetContextPrivate(cx)); }

    bool DefineClasses() override;
    void CollectGarbage() override;
    int64_t GetMemoryBytes() override;
    using CScriptingVM::CreateEnvironment;
    CScriptEnvironment* CreateEnvironment(const char* name) override;

    // Null until the first environment has started the engine.
    JSContext* GetContext() const { return m_cx; }

    // A JavaScript value to a new value (one reference for the caller), functions bound to
    // `environment`; null after setting the last-error text (nesting deeper than the argument
    // depth limit, an array too long, an engine failure).
    CArgument* CreateArgument(JS::HandleValue value, CJSScriptEnvironment* environment, int depth = 0);
    // A value to JavaScript; false after setting the last-error text (nesting too deep, a value
    // class that refuses, the engine out of memory).
    bool ToValue(const CArgument* argument, JS::MutableHandleValue value, int depth = 0);
    // The first result of a successful native call (undefined for none); false as ToValue.
    bool SetResult(CNativeState& nativeState, JS::MutableHandleValue value);
    // The frames of boxed native calls.
    CNativeFramePool& GetFrames() { return m_Frames; }
    // The wrapper of a native object (the same one while it lives), or null after setting the
    // last-error text (no object, no published class).
    JSObject* GetWrapper(CBaseObject* object);
    // The live native object behind a wrapper; null for anything else or a wrapper whose object
    // is gone. `isWrapper` tells the two apart.
    static CBaseObject* ToObject(JSObject* object, bool* isWrapper = nullptr);

    // Runs `body` as an entry into script code of `environment`: in its realm, pushed as the
    // running environment, under the time budget. A failure is logged with the resource, file,
    // line and stack. After the outermost entry the promise jobs run and finalised wrappers are
    // released.
    bool Run(CJSScriptEnvironment* environment, const std::function<bool()>& body);
    // The environment whose code is running, or null.
    CJSScriptEnvironment* GetRunningEnvironment() const { return m_RunningEnvironments.GetCurrent(); }
    // Logs the pending exception (or the reason the script was stopped) and clears it.
    void HandleError(CJSScriptEnvironment* environment);
    // Logs a value thrown or rejected with, as HandleError does.
    void ReportValue(const char* resourceName, JS::HandleValue value, const char* prefix);

    // The environment that owns a global or any object of its realm, or null (destroyed).
    static CJSScriptEnvironment* EnvironmentOf(JSObject* object);

    // The published class of a reflected class, defining it first when needed; null without one.
    tJSClassRecord* GetClassRecord(ReflectedClass* reflectedClass);
    // Defines the namespace's functions, properties, classes and children on `target`.
    bool DefineNamespace(ReflectedNamespace* reflectedNamespace, JS::HandleObject target);

    // Bookkeeping of roots, records and finalised wrappers.
    void AddRoot(CJSRoot* root) { m_Roots.insert(root); }
    void RemoveRoot(CJSRoot* root) { m_Roots.erase(root); }
    void AddRecord(CJSReferenceable* record) { m_Records.insert(record); }
    void RemoveRecord(CJSReferenceable* record) { m_Records.erase(record); }
    void AddEnvironment(CJSScriptEnvironment* environment) { m_Environments.insert(environment); }
    void RemoveEnvironment(CJSScriptEnvironment* environment) { m_Environments.erase(environment); }
    // Called by a wrapper's finaliser: never touches the engine or the object.
    void QueueRelease(CJSWrapperData* data) { m_PendingReleases.push_back(data); }
    // Releases the objects of the wrappers finalised since the last time.
    void ReleaseFinalised();

    // Called by the interrupt callback when it stops a script: remembers that, with the file, the
    // line and the stack where the script was, for the error report.
    void RecordBudgetStop();
    bool IsStoppedByBudget() const { return m_bStoppedByBudget; }
    // After a collection: every record's weak pointer to its wrapper.
    void UpdateWeakPointers(JSTracer* tracer);
    CJSJobQueue* GetJobQueue() const { return m_pJobQueue.get(); }

private:
    bool Start();
    void StartWatchdog();
    void StopWatchdog();
    void WatchRunningScripts();
    tJSClassRecord* DefineClass(ReflectedClass* reflectedClass);
    JSObject* NewNativeFunction(const ScriptFunction* function, void* user, bool thisCall, const char* name);
    bool DefineAccessors(JS::HandleObject target, const ReflectedProperty* property, const char* name, bool thisCall);
    bool DefineMembers(JS::HandleObject target, const ReflectedMembers* members, bool thisCall);
    void SetInScript(bool inScript);
    CArgument* CreateObjectArgument(JS::HandleObject object, CJSScriptEnvironment* environment, int depth);

    JSContext* m_cx = nullptr;
    bool m_bStartFailed = false;
    bool m_bDefineRequested = false;
    bool m_bStoppedByBudget = false;
    std::string m_BudgetStopPlace; // "file:line: " of the script the budget stopped, or empty
    std::string m_BudgetStopStack; // its call stack, one frame a line
    bool m_bDraining = false;
    unsigned m_Depth = 0;
    CJSRoot m_TemplateGlobal;
    std::unique_ptr<CJSJobQueue> m_pJobQueue;
    CRunningEnvironments<CJSScriptEnvironment> m_RunningEnvironments;
    std::unordered_set<CJSScriptEnvironment*> m_Environments;
    std::unordered_set<CJSRoot*> m_Roots;
    std::unordered_set<CJSReferenceable*> m_Records;
    std::vector<CJSWrapperData*> m_PendingReleases;
    std::unordered_map<const ReflectedClass*, std::unique_ptr<tJSClassRecord>> m_ClassRecords;
    std::unordered_map<const ScriptFunction*, std::unique_ptr<tJSNativeEntry>> m_NativeEntries;
    CNativeFramePool m_Frames;

    std::thread m_Watchdog;
    std::mutex m_WatchdogMutex;
    std::condition_variable m_WatchdogWake;
    bool m_bWatchdogStop = false;
    bool m_bInScript = false;
};

} // namespace Tarnwell3D
