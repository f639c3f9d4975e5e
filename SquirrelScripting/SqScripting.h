// CSqScripting: our Squirrel engine behind the facade. The whole server has one Squirrel VM; each
// resource's environment is a thread of it with its own root table (the sandbox) and its own
// constant table (CSqScriptEnvironment). This class owns the VM, publishes the reflection tree as
// native classes and namespace tables, converts values both ways, tracks which environment is
// running and enforces the facade's script time budget through the VM's budget hook. Owned by
// CScripting; main thread only. Its destructor closes the VM; objects that hold Squirrel values
// past that point (functions, references) then fail or release nothing.
#pragma once

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Scripting/NativeFramePool.h"
#include "Scripting/ScriptEntry.h"
#include "Scripting/Scripting.h"
#include "Scripting/ValueVisitor.h"
#include "Scripting/ScriptingVM.h"
#include "SquirrelScripting/SqReference.h"

namespace Tarnwell3D
{

class CSqScriptEnvironment;

// The Squirrel class of one reflected class; its address is the class's type tag.
struct tSquirrelType
{
    ReflectedClass* m_pClass;
    HSQOBJECT m_Class; // counted while the VM lives
};

// How a native closure treats its Squirrel arguments.
enum eSqCallMode
{
    SQCALL_PLAIN = 0,       // index 1 is `this` (ignored), the rest are arguments
    SQCALL_THIS = 1,        // index 1 is the receiving instance
    SQCALL_CONSTRUCTOR = 2, // index 1 is the instance being constructed
};

// The one free variable of a native closure: what to call and how. Owned by the binding.
struct tSqNativeBinding
{
    const ScriptFunction* m_pFunction;
    void* m_pUser;
    eSqCallMode m_Mode;
};

class CSqScripting : public CScriptingVM
{
public:
    // Opens the VM with the standard libraries a resource may use.
    explicit CSqScripting(CScripting* scripting);
    ~CSqScripting() override;

    static uint32_t GetId() { return CScripting::GetVMId("Squirrel"); }
    // The binding that owns a VM or one of its threads.
    static CSqScripting* FromVM(HSQUIRRELVM vm) { return static_cast<CSqScripting*>(sq_getforeignptr(vm)); }

    bool DefineClasses() override;
    void CollectGarbage() override;
    // The bytes the values scripts made hold (what the memory budget counts).
    int64_t GetMemoryBytes() override;
    using CScriptingVM::CreateEnvironment;
    CScriptEnvironment* CreateEnvironment(const char* name) override;

    HSQUIRRELVM GetVM() const { return m_VM; }
    CSqVMHandle* GetHandle() const { return m_pHandle; }

    // Squirrel value at `index` to a new value (one reference for the caller), or null after
    // setting the last-error text (an array nested deeper than the argument depth limit).
    CArgument* CreateArgument(HSQUIRRELVM vm, SQInteger index, int depth = 0);
    // Reads the values from `first` to `last` into `arguments`; false as CreateArgument.
    bool ReadArguments(HSQUIRRELVM vm, SQInteger first, SQInteger last, CArgumentArray& arguments);
    // Pushes the value (null for a null one or a kind Squirrel has no form for). False, with
    // nothing pushed, when the value nests too deep.
    bool PushArgument(const CArgument* value, HSQUIRRELVM vm, int depth = 0);
    // Pushes the first result of a successful native call.
    eNativeResult PushResult(CNativeState& nativeState, HSQUIRRELVM vm);
    // The frames of boxed native calls.
    CNativeFramePool& GetFrames() { return m_Frames; }
    // Pushes the object's instance (the same instance while it lives), or null.
    void PushReferenceable(CBaseObject* object, HSQUIRRELVM vm);
    // The native object of one of this binding's instances at `index`, or null (not one of ours,
    // or its object is gone). Decided by the instance's class, never by what the instance says.
    CBaseObject* ToObject(HSQUIRRELVM vm, SQInteger index) const;
    // Whether the value at `index` is an instance of one of this binding's classes (alive or not).
    bool IsWrapper(HSQUIRRELVM vm, SQInteger index) const;
    // Ties a new native object to the instance at `index` (its user pointer and release hook).
    bool AttachObject(CBaseObject* object, HSQUIRRELVM vm, SQInteger index);

    // Calls the closure below `argumentCount` values (its `this` included) on `thread` in
    // `environment`: the environment is the running one and its constant table the VM's around
    // the call, under the time budget. Errors are logged with the resource, the file, the line
    // and the stack, and give false with nothing left; otherwise the result is left when
    // `keepResult`.
    bool Call(CSqScriptEnvironment* environment, SQInteger argumentCount, bool keepResult);
    // The environment whose code is running, or null.
    CSqScriptEnvironment* GetRunningEnvironment() const { return m_RunningEnvironments.GetCurrent(); }
    // Brackets native work done for an environment outside a script call (converting a
    // handler's result): functions made meanwhile belong to it.
    void PushRunningEnvironment(CSqScriptEnvironment* environment);
    void PopRunningEnvironment();

    // Publishes the namespace's functions, child namespaces, properties and classes into the
    // table on top of `vm`'s stack.
    void RegisterFunctions(HSQUIRRELVM vm, ReflectedNamespace* reflectedNamespace);
    // Pushes a native closure calling `function`.
    void RegisterFunction(HSQUIRRELVM vm, const ScriptFunction* function, void* user, eSqCallMode mode);
    // Pushes the Squirrel class of a reflected class, defining it first when needed.
    void PushClass(ReflectedClass* reflectedClass, HSQUIRRELVM vm);

    void AddEnvironment(CSqScriptEnvironment* environment) { m_Environments.insert(environment); }
    void RemoveEnvironment(CSqScriptEnvironment* environment) { m_Environments.erase(environment); }

private:
    void OpenLibraries();
    tSquirrelType* DefineClass(ReflectedClass* reflectedClass);
    CArgument* CreateArrayArgument(HSQUIRRELVM vm, SQInteger index, int depth);
    CArgument* CreateInstanceArgument(HSQUIRRELVM vm, SQInteger index);

    HSQUIRRELVM m_VM;
    Strong<CSqVMHandle> m_pHandle;
    CRunningEnvironments<CSqScriptEnvironment> m_RunningEnvironments;
    std::unordered_set<CSqScriptEnvironment*> m_Environments;
    std::unordered_map<const ReflectedClass*, std::unique_ptr<tSquirrelType>> m_Types;
    std::unordered_set<const void*> m_TypeTags;
    CNativeFramePool m_Frames;
    std::unordered_map<const ScriptFunction*, std::unique_ptr<tSqNativeBinding>> m_NativeBindings;
};

} // namespace Tarnwell3D
