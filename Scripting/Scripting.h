// CScripting: the facade through which the server reaches scripting. It owns the reflection
// tree (from the global namespace down), the define handlers every environment publishes, the
// script time and memory budgets and up to sixteen script engines, each behind CScriptingVM.
// Created by the server before anything registers functions and destroyed after every resource
// has stopped. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "Engine/Context.h"
#include "Engine/DefineHandlers.h"
#include "Engine/Reflection.h"
#include "Scripting/ScriptBudget.h"
#include "Scripting/ScriptMemory.h"

namespace Tarnwell3D
{

class CScriptingVM;

class CScripting
{
public:
    explicit CScripting(Context* context);
    CScripting(const CScripting&) = delete;
    CScripting& operator=(const CScripting&) = delete;
    // Deletes the engines (in reverse order of addition), then the reflection tree.
    ~CScripting();

    // The id of an engine: the CRC-32 of its name, without case folding ("Lua", "SpiderMonkey",
    // "Squirrel").
    static uint32_t GetVMId(const char* name);

    // Takes ownership of the engine. Refuses (false; the caller keeps the engine) a seventeenth
    // engine, a null one, or a second engine under an id already present.
    bool AddVM(uint32_t id, CScriptingVM* vm);
    // Null for an engine that is not installed.
    CScriptingVM* GetVM(const char* name) const { return GetVM(GetVMId(name)); }
    CScriptingVM* GetVM(uint32_t id) const;
    size_t GetVMCount() const { return m_VMCount; }
    CScriptingVM* GetVMAt(size_t index) const { return index < m_VMCount ? m_rgVMs[index].m_pVM : nullptr; }

    // DefineClasses() on every engine in table order; false at the first failure.
    bool DefineAllClasses();
    // Runs every engine's collector, in table order.
    void CollectGarbage();

    Context* GetContext() const { return m_pContext; }
    ReflectedNamespace* GetGlobal() { return &m_Global; }
    ReflectedNamespace* GetReflectionNamespace() const { return m_pReflection; }
    ReflectedNamespace* GetModuleNamespace() const { return m_pModule; }
    // The reflected class of every CFunction.
    ReflectedClass* GetFunctionClass() const { return m_pFunctionClass; }
    CDefineHandlers& GetDefineHandlers() { return m_DefineHandlers; }
    CScriptBudget& GetBudget() { return m_Budget; }
    CScriptMemory& GetMemoryBudget() { return m_MemoryBudget; }
    // Whether the bindings call natives with simple masks through fast frames (on by default).
    // Off, every call takes the boxed path: the fuzz target compares the two.
    void SetFastNatives(bool enabled) { m_bFastNatives = enabled; }
    bool UsesFastNatives() const { return m_bFastNatives; }

    // How a script's request to end the server (Lua's os.exit) reaches the server: the handler
    // should ask for an orderly stop. Without one the request is refused (false).
    void SetExitHandler(std::function<void(int status)> handler) { m_ExitHandler = std::move(handler); }
    bool RequestExit(int status)
    {
        if (!m_ExitHandler)
            return false;
        m_ExitHandler(status);
        return true;
    }

private:
    // clone, move, tostring, createFunction and call (ReflectionFunctions.cpp).
    void RegisterReflectionFunctions();

    struct tVMEntry
    {
        uint32_t m_Id;
        CScriptingVM* m_pVM;
    };

    Context* m_pContext;
    size_t m_VMCount = 0;
    tVMEntry m_rgVMs[16];
    ReflectedNamespace m_Global{"global"};
    ReflectedNamespace* m_pReflection;
    ReflectedNamespace* m_pModule;
    ReflectedClass* m_pFunctionClass;
    CDefineHandlers m_DefineHandlers;
    CScriptBudget m_Budget;
    CScriptMemory m_MemoryBudget;
    std::function<void(int)> m_ExitHandler;
    bool m_bFastNatives = true;
};

} // namespace Tarnwell3D
