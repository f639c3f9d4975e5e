// CSqScriptEnvironment: one resource's context in the shared Squirrel VM, a thread with its own
// root table (the sandbox and the published reflection tree) and its own constant table (the
// engine's constants). CSqFunction: a Squirrel closure held by native code together with the
// environment it came from. Environments are reference-counted: the resource holds one
// reference until Destroy(), the running-environment stack and every CSqFunction hold others, so
// an environment destroyed from inside its own code stays usable until that code returns.
// Ownership against the engine: an environment never keeps the engine alive (CScripting owns it).
// Instead every environment object is registered with its engine from construction to deletion,
// Destroy() included, and the engine detaches each one it still knows when it closes the VM; a
// detached environment (and its functions) then fails calls and touches nothing.
// Main thread only.
#pragma once

#include "SquirrelScripting/SqScripting.h"

namespace Tarnwell3D
{

class CSqScriptEnvironment : public CBaseObject, public CScriptEnvironment
{
public:
    CSqScriptEnvironment(CSqScripting* vm, const char* name);
    ~CSqScriptEnvironment() override;

    // Makes the thread, its root table and its constant table; false when the VM refuses.
    bool Create();
    void Destroy() override;
    bool DoFile(Stream* source, const char* name) override;

    // True until Destroy() or until the engine has closed its VM.
    bool IsAlive() const { return m_pVM && !m_bDestroyed; }
    CSqScripting* GetVM() const { return m_pVM; }
    HSQUIRRELVM GetThread() const { return m_Thread; }
    void PushRootTable(HSQUIRRELVM vm) const { m_RootTable.Push(vm); }
    // Makes this environment's constant table the VM's and gives back the previous one; the
    // compiler reads constants from there.
    void SwapConstTable(tSquirrelStrongReference& previous) const;
    // The engine is closing its VM: drop every reference while it still can.
    void Detach();
    // This environment's code met the VM's memory limit; the resource manager then stops it.
    void MarkOverMemoryBudget() { m_bOverMemoryBudget = true; }
    bool IsOverMemoryBudget() const override { return m_bOverMemoryBudget; }

private:
    void ReleaseTables();

    CSqScripting* m_pVM;
    HSQUIRRELVM m_Thread = nullptr;
    tSquirrelStrongReference m_ThreadObject;
    tSquirrelStrongReference m_RootTable;
    tSquirrelStrongReference m_ConstTable;
    bool m_bDestroyed = false;
    bool m_bOverMemoryBudget = false;
};

class CSqFunction : public CFunction
{
public:
    // Holds the closure at `index` of `vm` and a reference to the environment.
    CSqFunction(CSqScriptEnvironment* environment, HSQUIRRELVM vm, SQInteger index);

    // Fails with a log line, without touching Squirrel, once the environment is gone. `result`
    // may be null when the caller wants no result.
    bool Call(const CArguments& arguments, CReturnValue* result) override;
    bool IsSameFunction(const CFunction* other) const override;
    // Pushes the closure itself; false (null pushed) once it is gone.
    bool Push(HSQUIRRELVM vm) const { return m_Closure.Push(vm); }
    CSqScriptEnvironment* GetEnvironment() const { return m_pEnvironment; }

private:
    tSquirrelStrongReference m_Closure;
    Strong<CSqScriptEnvironment> m_pEnvironment;
};

} // namespace Tarnwell3D
