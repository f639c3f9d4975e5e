// CResourceUsage: what one resource's script code costs the main thread: the time spent in its
// event handlers, timers and commands, the number of those calls, and the slowest call of each of
// the last 60 seconds with what it was. Every resource owns one; CResourceUsageScope brackets each
// call at the three places the registries enter script code. The monitor reads the totals and
// rolls the one-second window once a second. Main thread only.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>

#include "Engine/TarnwellReference.h"

namespace Tarnwell3D
{

class CFunction;
class CResource;

class CResourceUsage
{
public:
    static constexpr size_t kWindowSeconds = 60;

    struct tSlowCall
    {
        uint64_t m_Nanoseconds = 0;
        std::string m_What; // "event OnProcess (main.lua:12)", "timer", "command kick"
    };

    // One finished call of pFunction (may be null). The kind, the name and the function's location
    // are read only when the call is the slowest of its second, so the common case allocates nothing.
    void Record(uint64_t Nanoseconds, const char* pszKind, const char* pszName, const CFunction* pFunction = nullptr);
    // Starts a new second: the oldest of the 60 slowest-call slots is forgotten.
    void Roll();

    uint64_t GetTotalNanoseconds() const { return m_TotalNanoseconds; }
    uint64_t GetCalls() const { return m_Calls; }
    // The slowest call of the last 60 seconds (empty when there was none).
    tSlowCall GetSlowest() const;

private:
    uint64_t m_TotalNanoseconds = 0;
    uint64_t m_Calls = 0;
    std::array<tSlowCall, kWindowSeconds> m_Slowest;
    size_t m_Current = 0;
};

// Times the enclosing call into script code and records it in the resource's usage (nothing for a
// null resource). The resource is held while the call runs: a handler may refresh it away.
class CResourceUsageScope
{
public:
    CResourceUsageScope(CResource* pResource, const char* pszKind, const char* pszName, const CFunction* pFunction);
    ~CResourceUsageScope();
    CResourceUsageScope(const CResourceUsageScope&) = delete;
    CResourceUsageScope& operator=(const CResourceUsageScope&) = delete;

private:
    Strong<CResource> m_pResource;
    const char* m_pszKind;
    const char* m_pszName;
    const CFunction* m_pFunction;
    std::chrono::steady_clock::time_point m_Start;
};

} // namespace Tarnwell3D
