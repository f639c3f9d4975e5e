// CScriptBudget: the time a call into script code may take before it is stopped (server.xml
// "scripttimeout", milliseconds; 0 turns it off). The facade owns one; every binding brackets
// each entry into script code with Enter/Leave and polls Expired() from its engine's hook, so
// all languages share one clock. Main thread only.
#pragma once

#include <chrono>
#include <cstdint>

namespace Tarnwell3D
{

class CScriptBudget
{
public:
    static constexpr uint32_t kDefaultTimeoutMs = 5000;

    void SetTimeout(uint32_t milliseconds) { m_TimeoutMs = milliseconds; }
    uint32_t GetTimeout() const { return m_TimeoutMs; }

    // The outermost entry starts the clock; nested entries (a handler run by a native function
    // that a script called) share the outermost one's budget.
    void Enter();
    void Leave();
    bool IsRunning() const { return m_Depth > 0; }
    // True once the running call has used up its budget (never while the budget is off).
    bool Expired() const;

private:
    using Clock = std::chrono::steady_clock;

    uint32_t m_TimeoutMs = kDefaultTimeoutMs;
    unsigned m_Depth = 0;
    Clock::time_point m_Deadline;
};

// Enter on construction, Leave on destruction.
class CScriptBudgetScope
{
public:
    explicit CScriptBudgetScope(CScriptBudget& budget) : m_Budget(budget) { m_Budget.Enter(); }
    ~CScriptBudgetScope() { m_Budget.Leave(); }
    CScriptBudgetScope(const CScriptBudgetScope&) = delete;
    CScriptBudgetScope& operator=(const CScriptBudgetScope&) = delete;

private:
    CScriptBudget& m_Budget;
};

} // namespace Tarnwell3D
