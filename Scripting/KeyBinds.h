// CKeyBinds: the key-bind registry. Scripts bind functions to key codes; a key message from a
// client fires the binds of its key code whose wanted transition (press, release or both) and
// repeat flag match. Binds removed while a dispatch walks them are only marked and deleted when
// the walk ends. The resource manager owns the registry, which owns the binds; main thread only.
#pragma once

#include <cstdint>
#include <map>

#include "Engine/TarnwellReference.h"

namespace Tarnwell3D
{

class CFunction;
class CKeyBinds;
class CResource;
class CResourceMgr;
class CScripting;
class ReflectedClass;

// The transition a bind wants; scripts see the same values as KEYSTATE_UP, _DOWN and _BOTH.
enum eKeyState : int32_t
{
    KEYSTATE_UP = 0,
    KEYSTATE_DOWN = 1,
    KEYSTATE_BOTH = 2,
};

// One key as a client reports it: SDL 2 scan code, key code and modifier bits.
struct CKeySym
{
    int32_t m_iScanCode = 0;
    int32_t m_iKeyCode = 0;
    uint16_t m_usModifiers = 0;
};

// The script's view of one key message ("KeyEvent"); lives for one dispatch unless a script keeps it.
class CKeyEvent : public CBaseObject
{
public:
    CKeyEvent(CKeyBinds* pBinds, const CKeySym& Key, int32_t iRepeat, bool bPressed);

    CKeySym m_Key;
    int32_t m_iRepeat;
    bool m_bPressed;
    bool m_bDefaultPrevented = false;
};

class CKeyBind
{
public:
    CKeyBind(CResource* pResource, uint32_t uiKey, eKeyState State, bool bRepeat)
        : m_pResource(pResource), m_uiKey(uiKey), m_State(State), m_bRepeat(bRepeat)
    {
    }
    virtual ~CKeyBind() = default;
    CKeyBind(const CKeyBind&) = delete;
    CKeyBind& operator=(const CKeyBind&) = delete;

    virtual void Execute(CBaseObject* pClient, CKeyEvent* pEvent) = 0;

    // Whether a message with that pressed flag and repeat count fires this bind.
    bool Wants(bool bPressed, int32_t iRepeat) const;

    CResource* m_pResource;
    uint32_t m_uiKey;
    eKeyState m_State;
    bool m_bRepeat;
    bool m_bRemoved = false;
};

// Calls the script function with the event and, when the registry passes clients, the client.
class CScriptKeyBind : public CKeyBind
{
public:
    CScriptKeyBind(CKeyBinds* pBinds, CResource* pResource, CFunction* pFunction, uint32_t uiKey, eKeyState State,
                   bool bRepeat);
    ~CScriptKeyBind() override;
    void Execute(CBaseObject* pClient, CKeyEvent* pEvent) override;

private:
    CKeyBinds* m_pBinds;
    Strong<CFunction> m_pFunction;
};

class CKeyBinds
{
public:
    // The manager is borrowed and outlives the registry.
    explicit CKeyBinds(CResourceMgr* pMgr);
    ~CKeyBinds();
    CKeyBinds(const CKeyBinds&) = delete;
    CKeyBinds& operator=(const CKeyBinds&) = delete;

    // Takes ownership of the bind and files it under uiKey with that state and repeat flag.
    void AddKeyBind(CKeyBind* pBind, uint32_t uiKey, eKeyState State, bool bRepeat);
    void AddKeyBind(CResource* pResource, CFunction* pFunction, uint32_t uiKey, eKeyState State, bool bRepeat);
    // Each deletes at once outside a dispatch and only marks during one. The counting forms
    // return how many binds (not yet marked) they removed.
    void RemoveKeyBind(CKeyBind* pBind);
    size_t RemoveKeyBind(uint32_t uiKey, CResource* pResource);
    size_t RemoveHandlers(CResource* pResource);
    void RemoveHandlers();
    // Live binds (not marked removed).
    size_t GetBindCount() const;

    // Fires the binds of the key code for one key message from a client (null: none).
    void Trigger(CBaseObject* pClient, const CKeySym& Key, int32_t iRepeat, bool bPressed);

    // When set, script binds receive the client as a second argument.
    void SetPassClient(bool bPassClient) { m_bPassClient = bPassClient; }
    bool GetPassClient() const { return m_bPassClient; }
    ReflectedClass* GetKeyEventClass() const { return m_pKeyEventClass; }
    // Registers bindKey, unbindKey, unbindAllKeys, "KeyEvent" and the key-state and modifier constants.
    void RegisterFunctions(CScripting* pScripting);

private:
    // Keeps marked binds alive while any dispatch is walking; the last one out deletes them.
    class CIteration
    {
    public:
        explicit CIteration(CKeyBinds* pBinds) : m_pBinds(pBinds) { ++m_pBinds->m_iIterating; }
        ~CIteration();
        CIteration(const CIteration&) = delete;
        CIteration& operator=(const CIteration&) = delete;

    private:
        CKeyBinds* m_pBinds;
    };

    void FinishedIterating();
    // Deletes now or marks, as the iteration counter allows; false when it was already marked.
    bool Discard(CKeyBind* pBind);

    CResourceMgr* m_pMgr;
    bool m_bPassClient = false;
    int m_iIterating = 0;
    std::multimap<uint32_t, CKeyBind*> m_Binds; // equal keys keep binding order: binds fire in that order
    ReflectedClass* m_pKeyEventClass = nullptr;
};

} // namespace Tarnwell3D
