// CLuaScriptEnvironment: one resource's sandbox in the shared Lua state, a table that every chunk
// of the resource gets as its _ENV. CLuaFunction: a Lua function held by native code together
// with the environment it came from. Environments are reference-counted: the resource holds one
// reference until Destroy(), the running-environment stack and every CLuaFunction hold others,
// so an environment destroyed from inside its own code stays usable until that code returns.
// Ownership against the engine: an environment never keeps the engine alive (CScripting owns it).
// Instead every environment object is registered with its engine from construction to deletion,
// Destroy() included, and the engine detaches each one it still knows when it closes the state;
// a detached environment (and its functions) then fails calls and touches nothing.
// Main thread only.
#pragma once

#include "LuaScripting/LuaScripting.h"

namespace Tarnwell3D
{

class CLuaScriptEnvironment : public CBaseObject, public CScriptEnvironment
{
public:
    CLuaScriptEnvironment(CLuaScripting* vm, const char* name);
    ~CLuaScriptEnvironment() override;

    // Builds the sandbox table; false when the state refuses.
    bool Create();
    void Destroy() override;
    bool DoFile(Stream* source, const char* name) override;

    // True until Destroy() or until the engine has closed its state.
    bool IsAlive() const { return m_pVM && !m_bDestroyed; }
    CLuaScripting* GetVM() const { return m_pVM; }
    // Pushes the environment table (nil once destroyed).
    void PushTable(lua_State* state) const { m_Table.Push(state); }
    // The engine is closing its state: forget it without touching Lua.
    void Detach();
    // What the engine's allocator charges this environment's code with.
    CScriptMemoryAccount* GetMemoryAccount() const { return m_pMemory; }
    bool IsOverMemoryBudget() const override { return m_pMemory->IsExceeded(); }

private:
    CLuaScripting* m_pVM;
    CLuaStrongReference m_Table;
    bool m_bDestroyed = false;
    CScriptMemoryAccount* m_pMemory; // closed when the environment is deleted
};

class CLuaFunction : public CFunction
{
public:
    // Holds the function at `index` of `state` and a reference to the environment.
    CLuaFunction(CLuaScriptEnvironment* environment, lua_State* state, int index);

    // Fails with a log line, without touching Lua, once the environment is gone.
    std::string GetLocation() const override;
    bool Call(const CArguments& arguments, CReturnValue* result) override;
    bool IsSameFunction(const CFunction* other) const override;
    // Pushes the Lua function itself; false (nil pushed) once it is gone.
    bool Push(lua_State* state) const;
    CLuaScriptEnvironment* GetEnvironment() const { return m_pEnvironment; }

private:
    CLuaStrongReference m_Function;
    Strong<CLuaScriptEnvironment> m_pEnvironment;
};

} // namespace Tarnwell3D
