// The script functions of the key-bind registry and the class "KeyEvent". Each receives the
// registry as its user pointer.
#include "Engine/DefineHandlers.h"
#include "Engine/Native.h"
#include "Engine/Reflection.h"
#include "Scripting/KeyBinds.h"
#include "Scripting/SdlKeyConstants.h"
#include "Scripting/Scripting.h"

namespace Tarnwell3D
{

namespace
{
CKeyBinds* Registry(void* pUser)
{
    return static_cast<CKeyBinds*>(pUser);
}

// Expects the arguments in the order key code, key state, function and an optional repeat flag,
// which defaults to false when argument 3 is null.
bool FunctionBindKey(CNativeState* pState, int, void* pUser)
{
    uint32_t uiKey = 0;
    int32_t iState = 0;
    bool bRepeat = false;
    if (!pState->CheckNumber(0, uiKey) || !pState->CheckNumber(1, iState))
        return false;
    CFunction* pFunction = pState->CheckFunction(2);
    if (pFunction == nullptr || (!pState->IsNull(3) && !pState->CheckBoolean(3, bRepeat)))
        return false;
    // Only 0 to 2 are accepted, so bindKey(k, 3, f) raises this error and adds no bind.
    if (iState < KEYSTATE_UP || iState > KEYSTATE_BOTH)
        return pState->Error("Unknown key state %d (expected KEYSTATE_UP, KEYSTATE_DOWN or KEYSTATE_BOTH)", iState);
    // Files the bind under the calling resource, so that unbindKey and unbindAllKeys from the same
    // resource can find it later.
    Registry(pUser)->AddKeyBind(pState->GetResource(), pFunction, uiKey, static_cast<eKeyState>(iState), bRepeat);
    pState->ReturnBoolean(true);
    return true;
}

bool FunctionUnbindKey(CNativeState* pState, int, void* pUser)
{
    uint32_t uiKey = 0;
    if (!pState->CheckNumber(0, uiKey))
        return false;
    // Removes only the binds of this key that the calling resource made, and returns true when at
    // least one was removed.
    pState->ReturnBoolean(Registry(pUser)->RemoveKeyBind(uiKey, pState->GetResource()) > 0);
    return true;
}

bool FunctionUnbindAllKeys(CNativeState* pState, int, void* pUser)
{
    // Removes every bind the calling resource made and returns nothing to the script.
    Registry(pUser)->RemoveHandlers(pState->GetResource());
    return true;
}

// Fails, through GetThis, when the call's `this` is not an instance of the registry's KeyEvent
// class; only after that check is the cast to CKeyEvent made.
bool GetThisEvent(CNativeState* pState, void* pUser, CKeyEvent** ppEvent)
{
    CBaseObject* pObject = nullptr;
    if (!pState->GetThis(Registry(pUser)->GetKeyEventClass(), &pObject))
        return false;
    *ppEvent = static_cast<CKeyEvent*>(pObject);
    return true;
}

bool FunctionPreventDefault(CNativeState* pState, int, void* pUser)
{
    CKeyEvent* pEvent = nullptr;
    if (!GetThisEvent(pState, pUser, &pEvent))
        return false;
    // The flag lives on the one event object that Trigger hands to every bind, so binds that fire
    // later see it through isDefaultPrevented.
    pEvent->m_bDefaultPrevented = true;
    return true;
}

bool FunctionIsDefaultPrevented(CNativeState* pState, int, void* pUser)
{
    CKeyEvent* pEvent = nullptr;
    if (!GetThisEvent(pState, pUser, &pEvent))
        return false;
    pState->ReturnBoolean(pEvent->m_bDefaultPrevented);
    return true;
}

// One getter per read-only integer field.
template <int32_t (*Field)(const CKeyEvent&)> bool FunctionGetField(CNativeState* pState, int, void* pUser)
{
    CKeyEvent* pEvent = nullptr;
    if (!GetThisEvent(pState, pUser, &pEvent))
        return false;
    // Field picks the member at compile time, so every property getter shares this one `this`
    // check.
    pState->ReturnNumber(Field(*pEvent));
    return true;
}

int32_t KeyCodeOf(const CKeyEvent& Event)
{
    return Event.m_Key.m_iKeyCode;
}
int32_t ScanCodeOf(const CKeyEvent& Event)
{
    return Event.m_Key.m_iScanCode;
}
int32_t ModifiersOf(const CKeyEvent& Event)
{
    return Event.m_Key.m_usModifiers;
}
int32_t RepeatOf(const CKeyEvent& Event)
{
    return Event.m_iRepeat;
}
// Declared boolean, read as 1 or 0: scripts compare it with numbers.
int32_t DownOf(const CKeyEvent& Event)
{
    return Event.m_bPressed ? 1 : 0;
}

// A script constant's name and value, for the tables that follow.
struct SNamedValue
{
    const char* m_pszName;
    int m_iValue;
};

const SNamedValue kKeyStates[] = {
    {"KEYSTATE_UP", KEYSTATE_UP},
    {"KEYSTATE_DOWN", KEYSTATE_DOWN},
    {"KEYSTATE_BOTH", KEYSTATE_BOTH},
};

// The combined masks are ORs of their left and right entries: for example KMOD_CTRL 192 is 64 |
// 128 and KMOD_SHIFT 3 is 1 | 2.
const SNamedValue kModifiers[] = {
    {"KMOD_NONE", 0},    {"KMOD_LSHIFT", 1},   {"KMOD_RSHIFT", 2},       {"KMOD_LCTRL", 64},  {"KMOD_RCTRL", 128},
    {"KMOD_LALT", 256},  {"KMOD_RALT", 512},   {"KMOD_LGUI", 1024},      {"KMOD_RGUI", 2048}, {"KMOD_NUM", 4096},
    {"KMOD_CAPS", 8192}, {"KMOD_MODE", 16384}, {"KMOD_RESERVED", 32768}, {"KMOD_CTRL", 192},  {"KMOD_SHIFT", 3},
    {"KMOD_ALT", 768},   {"KMOD_GUI", 3072},
};
} // namespace

void CKeyBinds::RegisterFunctions(CScripting* pScripting)
{
    ReflectedNamespace* pGlobal = pScripting->GetGlobal();
    // The registry itself is each function's user pointer, which Registry casts back.
    pGlobal->RegisterFunction("bindKey", "iic|b", FunctionBindKey, this);
    pGlobal->RegisterFunction("unbindKey", "i", FunctionUnbindKey, this);
    pGlobal->RegisterFunction("unbindAllKeys", "", FunctionUnbindAllKeys, this);
    // Must be set before any key message arrives, because the CKeyEvent constructor reads this
    // class from the registry.
    m_pKeyEventClass = pGlobal->NewClass("KeyEvent");
    // The "t" signature entries mark methods called on a KeyEvent instance, which GetThisEvent
    // then checks.
    m_pKeyEventClass->RegisterFunction("preventDefault", "t", FunctionPreventDefault, this);
    m_pKeyEventClass->RegisterFunction("isDefaultPrevented", "t", FunctionIsDefaultPrevented, this);
    m_pKeyEventClass->AddProperty(this, "keyCode", ARGUMENT_INTEGER, FunctionGetField<KeyCodeOf>);
    m_pKeyEventClass->AddProperty(this, "scanCode", ARGUMENT_INTEGER, FunctionGetField<ScanCodeOf>);
    m_pKeyEventClass->AddProperty(this, "mod", ARGUMENT_INTEGER, FunctionGetField<ModifiersOf>);
    m_pKeyEventClass->AddProperty(this, "repeat", ARGUMENT_INTEGER, FunctionGetField<RepeatOf>);
    // Declared boolean to scripts even though DownOf yields the numbers 1 and 0.
    m_pKeyEventClass->AddProperty(this, "down", ARGUMENT_BOOLEAN, FunctionGetField<DownOf>);
    // The key states, then SDL's key names, then the modifier masks.
    CDefineHandlers& Defines = pScripting->GetDefineHandlers();
    for (const SNamedValue& Constant : kKeyStates)
        Defines.Define(Constant.m_pszName, Constant.m_iValue);
    DefineSdlKeyConstants(Defines);
    for (const SNamedValue& Constant : kModifiers)
        Defines.Define(Constant.m_pszName, Constant.m_iValue);
}

} // namespace Tarnwell3D
