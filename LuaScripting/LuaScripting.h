// CLuaScripting: the Lua 5.3 engine behind the facade. The whole server has one lua_State; each
// resource's environment is its own sandboxed table (CLuaScriptEnvironment). This class owns the
// state, publishes the reflection tree as class tables and namespace tables, converts values both
// ways, tracks which environment is running, and enforces the facade's script time budget with a
// count hook. Owned by CScripting; main thread only. Its destructor closes the state; objects
// that hold Lua values past that point (functions, references) then fail or release nothing.
#pragma once

#include <lua.hpp>

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "LuaScripting/LuaReference.h"
#include "Scripting/NativeFramePool.h"
#include "Scripting/ScriptEntry.h"
#include "Scripting/Scripting.h"
#include "Scripting/ValueVisitor.h"
#include "Scripting/ScriptingVM.h"

namespace Tarnwell3D
{

class CLuaScriptEnvironment;

class CLuaScripting : public CScriptingVM
{
public:
    // Creates the state with the trimmed standard libraries (no dofile, loadfile, load, print,
    // package; no process, file-name or temporary-file functions of os and io).
    explicit CLuaScripting(CScripting* scripting);
    ~CLuaScripting() override;

    static uint32_t GetId() { return CScripting::GetVMId("Lua"); }
    // The binding that owns a state (or one of its coroutines).
    static CLuaScripting* FromState(lua_State* state)
    {
        return *static_cast<CLuaScripting**>(lua_getextraspace(state));
    }

    bool DefineClasses() override;
    void CollectGarbage() override;
    int64_t GetMemoryBytes() override;
    using CScriptingVM::CreateEnvironment;
    CScriptEnvironment* CreateEnvironment(const char* name) override;

    lua_State* GetState() const { return m_pState; }
    CLuaStateHandle* GetHandle() const { return m_pHandle; }

    // Lua value at `index` to a new value (one reference for the caller), or null after setting
    // the last-error text (a table nested deeper than the argument depth limit, a full stack).
    CArgument* CreateArgument(lua_State* state, int index, int depth = 0);
    // The same, with functions bound to `environment` instead of the running one.
    CArgument* CreateArgumentFor(CLuaScriptEnvironment* environment, lua_State* state, int index);
    // Reads the values from `first` to the top into `arguments`; false as CreateArgument.
    bool ReadArguments(lua_State* state, int first, CArgumentArray& arguments);
    // Pushes the value (nil for a null one or a kind Lua has no form for). False, with nothing
    // pushed, when the stack cannot grow or the value nests too deep.
    bool PushArgument(const CArgument* value, lua_State* state, int depth = 0);
    // A C closure calling the CFunction whose wrapper is its upvalue 1 with its Lua arguments.
    static int CallFunctionObject(lua_State* state);
    // Pushes the object's wrapper (the same userdata while it lives), or nil.
    void PushObject(CBaseObject* object, lua_State* state);
    // The native object of a wrapper at `index`, or null (not a wrapper, or its object is gone).
    static CBaseObject* ToObject(lua_State* state, int index);
    // Whether the value at `index` is one of this binding's wrappers (alive or not).
    static bool IsWrapper(lua_State* state, int index);

    // Runs the function below `argumentCount` arguments in `environment` (pushed as the running
    // environment around the call, under the time budget). On an error the message, the resource
    // and the stack are logged and false is returned with nothing left on the stack; otherwise
    // `resultCount` results are left.
    bool Call(CLuaScriptEnvironment* environment, int argumentCount, int resultCount);
    // The environment whose code is running, or null.
    CLuaScriptEnvironment* GetRunningEnvironment() const { return m_RunningEnvironments.GetCurrent(); }

    // Publishes the namespace's functions, child namespaces, properties and classes into the
    // table at `tableIndex`.
    void RegisterNamespace(ReflectedNamespace* reflectedNamespace, int tableIndex);
    // Pushes the class table of a class onto `state`, defining it first when needed.
    void PushClassTable(ReflectedClass* reflectedClass, lua_State* state);
    // The class whose table is at `index`, or null.
    ReflectedClass* ToClass(lua_State* state, int index) const;

    // The frames of boxed native calls.
    CNativeFramePool& GetFrames() { return m_Frames; }

    // Environments report themselves so that closing the state can detach them.
    void AddEnvironment(CLuaScriptEnvironment* environment) { m_Environments.insert(environment); }
    void RemoveEnvironment(CLuaScriptEnvironment* environment) { m_Environments.erase(environment); }

private:
    void OpenLibraries();
    void DefineClass(ReflectedClass* reflectedClass);
    void PushNativeClosure(const ScriptFunction* function, void* user, bool thisCall);
    // Every function and alias of the members into the table at the absolute index `table`.
    void PublishFunctions(const ReflectedMembers& members, int table, bool thisCall);
    CArgument* CreateTableArgument(lua_State* state, int index, int depth);

    lua_State* m_pState;
    Strong<CLuaStateHandle> m_pHandle;
    CRunningEnvironments<CLuaScriptEnvironment> m_RunningEnvironments;
    std::unordered_set<CLuaScriptEnvironment*> m_Environments;
    CNativeFramePool m_Frames;
    std::unordered_map<const void*, ReflectedClass*> m_ClassesByTable;
    int m_iWrapperCache = LUA_NOREF; // registry: object address -> wrapper, weak values
};

} // namespace Tarnwell3D
