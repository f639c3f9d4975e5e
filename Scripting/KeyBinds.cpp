// The key-bind registry and the dispatch of a client's key message to matching binds.
#include "Scripting/KeyBinds.h"

#include <vector>

#include "Engine/ArgumentArray.h"
#include "Scripting/ScriptingVM.h"

namespace Tarnwell3D
{

CKeyEvent::CKeyEvent(CKeyBinds* pBinds, const CKeySym& Key, int32_t iRepeat, bool bPressed)
    : m_Key(Key), m_iRepeat(iRepeat), m_bPressed(bPressed)
{
    // Tags the event with the class that RegisterFunctions created, so the KeyEvent methods accept
    // it as `this`.
    SetReflectedClass(pBinds->GetKeyEventClass());
}

// Example: a KEYSTATE_DOWN bind without repeat accepts a press with repeat 0, refuses the same
// press with repeat 1, and refuses a release because (DOWN == DOWN) is true but bPressed is false.
bool CKeyBind::Wants(bool bPressed, int32_t iRepeat) const
{
    if (iRepeat >= 1 && !m_bRepeat)
        return false;
    return m_State == KEYSTATE_BOTH || (m_State == KEYSTATE_DOWN) == bPressed;
}

CScriptKeyBind::CScriptKeyBind(CKeyBinds* pBinds, CResource* pResource, CFunction* pFunction, uint32_t uiKey,
                               eKeyState State, bool bRepeat)
    : CKeyBind(pResource, uiKey, State, bRepeat), m_pBinds(pBinds), m_pFunction(pFunction)
{
}

CScriptKeyBind::~CScriptKeyBind() = default;

void CScriptKeyBind::Execute(CBaseObject* pClient, CKeyEvent* pEvent)
{
    CArgumentArray Arguments;
    // The event is always the first argument; the client follows only when the registry passes
    // clients, as null when there is none.
    Arguments.AddObject(pEvent);
    if (m_pBinds->GetPassClient())
    {
        if (pClient != nullptr)
            Arguments.AddObject(pClient);
        else
            Arguments.AddNull();
    }
    Strong<CFunction> pFunction = m_pFunction; // the bind may be removed while it runs
    pFunction->Call(Arguments, nullptr);
}

CKeyBinds::CKeyBinds(CResourceMgr* pMgr) : m_pMgr(pMgr) {}

CKeyBinds::~CKeyBinds()
{
    RemoveHandlers();
}

void CKeyBinds::AddKeyBind(CKeyBind* pBind, uint32_t uiKey, eKeyState State, bool bRepeat)
{
    // Sets these fields again, so a bind created elsewhere is filed with the values passed here
    // rather than those given to its constructor.
    pBind->m_uiKey = uiKey;
    pBind->m_State = State;
    pBind->m_bRepeat = bRepeat;
    m_Binds.emplace(uiKey, pBind);
}

void CKeyBinds::AddKeyBind(CResource* pResource, CFunction* pFunction, uint32_t uiKey, eKeyState State, bool bRepeat)
{
    AddKeyBind(new CScriptKeyBind(this, pResource, pFunction, uiKey, State, bRepeat), uiKey, State, bRepeat);
}

bool CKeyBinds::Discard(CKeyBind* pBind)
{
    // Marking first makes a second discard of the same bind return false, so the counting removals
    // never count one bind twice.
    if (pBind->m_bRemoved)
        return false;
    pBind->m_bRemoved = true;
    // While a dispatch walks the binds, the entry stays in the map and the object stays allocated;
    // FinishedIterating erases and deletes it later.
    if (m_iIterating > 0)
        return true;
    auto Range = m_Binds.equal_range(pBind->m_uiKey);
    // Several binds can share a key, so only the entry holding this exact pointer is erased.
    for (auto It = Range.first; It != Range.second; ++It)
    {
        if (It->second == pBind)
        {
            m_Binds.erase(It);
            break;
        }
    }
    delete pBind;
    return true;
}

void CKeyBinds::RemoveKeyBind(CKeyBind* pBind)
{
    Discard(pBind);
}

size_t CKeyBinds::RemoveKeyBind(uint32_t uiKey, CResource* pResource)
{
    // Matches are collected first because Discard may erase map entries, which would break the
    // loop's iterators.
    std::vector<CKeyBind*> Matches;
    auto Range = m_Binds.equal_range(uiKey);
    for (auto It = Range.first; It != Range.second; ++It)
    {
        if (It->second->m_pResource == pResource)
            Matches.push_back(It->second);
    }
    size_t Removed = 0;
    for (CKeyBind* pBind : Matches)
        Removed += Discard(pBind) ? 1 : 0;
    return Removed;
}

size_t CKeyBinds::RemoveHandlers(CResource* pResource)
{
    std::vector<CKeyBind*> Matches;
    for (auto& Entry : m_Binds)
    {
        if (Entry.second->m_pResource == pResource)
            Matches.push_back(Entry.second);
    }
    size_t Removed = 0;
    for (CKeyBind* pBind : Matches)
        Removed += Discard(pBind) ? 1 : 0;
    return Removed;
}

void CKeyBinds::RemoveHandlers()
{
    // Called from the destructor; with no dispatch running, each bind is erased and deleted at
    // once.
    std::vector<CKeyBind*> All;
    for (auto& Entry : m_Binds)
        All.push_back(Entry.second);
    for (CKeyBind* pBind : All)
        Discard(pBind);
}

size_t CKeyBinds::GetBindCount() const
{
    size_t Count = 0;
    // Marked binds can still be in the map during a dispatch, so they are skipped in the count.
    for (const auto& Entry : m_Binds)
        Count += Entry.second->m_bRemoved ? 0 : 1;
    return Count;
}

void CKeyBinds::Trigger(CBaseObject* pClient, const CKeySym& Key, int32_t iRepeat, bool bPressed)
{
    // One event serves every bind of this message, so a preventDefault from one handler is seen by
    // the later ones.
    Strong<CKeyEvent> pEvent = Strong<CKeyEvent>::Adopt(new CKeyEvent(this, Key, iRepeat, bPressed));
    // Raises the iteration counter for the whole walk; removals made by handlers then only mark
    // the bind.
    CIteration Walk(this);
    // A snapshot: binds added by a handler wait for the next message, and inserting cannot
    // invalidate the walk. Removed binds stay allocated (marked) until the walk ends.
    std::vector<CKeyBind*> Binds;
    // Binds are filed by key code, so the scan code and modifiers play no part in choosing which
    // binds fire.
    auto Range = m_Binds.equal_range(static_cast<uint32_t>(Key.m_iKeyCode));
    for (auto It = Range.first; It != Range.second; ++It)
        Binds.push_back(It->second);
    for (CKeyBind* pBind : Binds)
    {
        // Binds marked by an earlier handler in this walk are skipped even though they are still
        // in the snapshot.
        if (!pBind->m_bRemoved && pBind->Wants(bPressed, iRepeat))
            pBind->Execute(pClient, pEvent.Get());
    }
}

CKeyBinds::CIteration::~CIteration()
{
    // Only the outermost walk purges: a Trigger nested inside a handler returns the counter to 1,
    // not 0, and leaves the marked binds in place.
    if (--m_pBinds->m_iIterating == 0)
        m_pBinds->FinishedIterating();
}

void CKeyBinds::FinishedIterating()
{
    for (auto It = m_Binds.begin(); It != m_Binds.end();)
    {
        if (It->second->m_bRemoved)
        {
            delete It->second;
            // erase returns the next entry, so the loop goes on without using the erased iterator.
            It = m_Binds.erase(It);
        }
        else
            ++It;
    }
}

} // namespace Tarnwell3D
