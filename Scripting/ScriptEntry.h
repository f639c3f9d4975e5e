// The bracket around every entry into script code, shared by the bindings: the environment is
// pushed as the running one (holding a reference, so it outlives the call even when its resource
// stops inside it) and the facade's time budget is entered; both are undone in reverse order
// when the scope ends, whichever way the call finished. The engine's own error capture (a
// protected call, a pending exception) runs inside the scope and is reported after it by the
// binding, whose environment reference the caller keeps when it needs the environment after the
// scope. Main thread only.
#pragma once

#include <vector>

#include "Scripting/ScriptBudget.h"

namespace Tarnwell3D
{

// The environments whose code is running in one engine, the current one last. Each holds a
// reference while it is on the stack. TEnvironment is reference-counted (AddRef, Release).
template <typename TEnvironment> class CRunningEnvironments
{
public:
    // The environment whose code is running, or null.
    TEnvironment* GetCurrent() const { return m_Stack.empty() ? nullptr : m_Stack.back(); }
    bool IsEmpty() const { return m_Stack.empty(); }

    void Push(TEnvironment* environment)
    {
        environment->AddRef();
        m_Stack.push_back(environment);
    }
    // REQUIRES: not empty.
    void Pop()
    {
        TEnvironment* environment = m_Stack.back();
        m_Stack.pop_back();
        environment->Release();
    }

private:
    std::vector<TEnvironment*> m_Stack;
};

template <typename TEnvironment> class CScriptEntryScope
{
public:
    // `budget` null: the entry runs no script code of its own (a conversion made for the
    // environment), so it takes no time from the budget.
    CScriptEntryScope(CRunningEnvironments<TEnvironment>& running, TEnvironment* environment, CScriptBudget* budget)
        : m_Running(running), m_pBudget(budget)
    {
        m_Running.Push(environment);
        if (m_pBudget)
            m_pBudget->Enter();
    }
    ~CScriptEntryScope()
    {
        if (m_pBudget)
            m_pBudget->Leave();
        m_Running.Pop();
    }
    CScriptEntryScope(const CScriptEntryScope&) = delete;
    CScriptEntryScope& operator=(const CScriptEntryScope&) = delete;

private:
    CRunningEnvironments<TEnvironment>& m_Running;
    CScriptBudget* m_pBudget;
};

} // namespace Tarnwell3D
