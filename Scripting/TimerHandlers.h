// CTimerHandlers: the script timer registry (setTimeout, setInterval, setImmediate) in a fixed
// table of slots, advanced once per main-loop pass, and CScriptTimer, one pending timer. The
// resource manager owns the registry; each used slot holds one reference to its timer, and a
// script may hold the timer object past its removal. Main thread only.
#pragma once

#include <array>

#include "Engine/ArgumentArray.h"
#include "Engine/TarnwellReference.h"

namespace Tarnwell3D
{

class CFunction;
class CResource;
class CResourceMgr;
class CScripting;
class CTimerHandlers;
class ReflectedClass;

class CScriptTimer : public CBaseObject
{
public:
    // The function is held; the registry and the resource are borrowed.
    CScriptTimer(CTimerHandlers* pTimers, CResource* pResource, CFunction* pFunction, double fInterval,
                 int32_t iRepeats);
    ~CScriptTimer() override;

    CResource* GetResource() const { return m_pResource; }
    // The table slot, or -1 while not pending.
    int GetSlot() const { return m_iSlot; }
    double GetInterval() const { return m_fInterval; }
    // 0: forever; otherwise the firings still to come.
    int32_t GetRepeats() const { return m_iRepeats; }
    CArgumentArray& GetArguments() { return m_Arguments; }

private:
    friend class CTimerHandlers;

    CTimerHandlers* m_pTimers;
    CResource* m_pResource;
    int m_iSlot = -1;
    double m_fInterval;
    double m_fElapsed = 0.0;
    int32_t m_iRepeats;
    CArgumentArray m_Arguments;
    Strong<CFunction> m_pFunction;
};

class CTimerHandlers
{
public:
    static constexpr int kMaxTimers = 4096;

    // The manager is borrowed and outlives the registry.
    explicit CTimerHandlers(CResourceMgr* pMgr);
    ~CTimerHandlers();
    CTimerHandlers(const CTimerHandlers&) = delete;
    CTimerHandlers& operator=(const CTimerHandlers&) = delete;

    // Puts the timer into the lowest free slot and takes a reference; false when the table is full.
    bool AddTimer(CScriptTimer* pTimer);
    // Frees the timer's slot; false when it is not pending (already removed, never added).
    bool RemoveTimer(CScriptTimer* pTimer);
    // Every timer of that resource (every timer when null).
    void RemoveTimers(CResource* pResource);
    void RemoveTimers() { RemoveTimers(nullptr); }
    int GetTimerCount() const { return m_iUsed; }

    // Advances every pending timer by the pass's length and fires those that are due, at most
    // once each. Callbacks may add and remove timers, their own included.
    void Process(double fPassSeconds);

    // The reflected class "Timer"; null until RegisterFunctions.
    ReflectedClass* GetTimerClass() const { return m_pTimerClass; }
    // Registers setTimeout, setInterval, setImmediate, their clear functions and "Timer".
    void RegisterFunctions(CScripting* pScripting);

private:
    // One timer's step of the pass; the timer stays alive across its callback.
    void Advance(CScriptTimer* pTimer, double fPassSeconds);

    CResourceMgr* m_pMgr;
    std::array<CScriptTimer*, kMaxTimers> m_Slots{};
    int m_iUsed = 0;
    ReflectedClass* m_pTimerClass = nullptr;
};

} // namespace Tarnwell3D
