// Reference counting, weak-reference bookkeeping and the destruction order of CBaseObject.
#include "Engine/TarnwellReference.h"

namespace Tarnwell3D
{

int CRefCounted::GetRefCount() const
{
    return m_RefCount.load(std::memory_order_acquire);
}

int CRefCounted::AddRef()
{
    // Returns the count after the increment: a count of 1 becomes 2, and 2 is returned.
    return m_RefCount.fetch_add(1, std::memory_order_acq_rel) + 1;
}

int CRefCounted::Release()
{
    // acq_rel makes every earlier use of the object by other holders visible before the last
    // releaser deletes it.
    int before = m_RefCount.fetch_sub(1, std::memory_order_acq_rel);
    if (before > 1)
        return before - 1;
    // A count of 1 or less before the decrement means this call dropped the last reference.
    delete this;
    return 0;
}

bool IUserData::Destruct()
{
    return false;
}

CBaseObject::~CBaseObject()
{
    // Set first, so that a Release that reaches zero during teardown returns early and does not
    // delete the object a second time.
    m_bObliterating = true;
    ClearWeakReferences();
    // Held slots are set to null too, so their owners see null rather than a pointer to freed
    // memory.
    for (CBaseObject** slot : m_HeldReferences)
        *slot = nullptr;
    m_HeldReferences.clear();
    // The object owns all four user-data slots and deletes them last, after every outside pointer
    // to it has been cleared.
    delete m_pUser;
    delete m_pScriptReference;
    delete m_pJSScriptReference;
    delete m_pSqScriptReference;
}

int CBaseObject::Release()
{
    int before = m_RefCount.fetch_sub(1, std::memory_order_acq_rel);
    if (before > 1)
        return before - 1;
    if (m_bObliterating)
        return 0; // already on its way out; the destroyer finishes the job
    // When the JavaScript reference's Destruct returns true, the object is left alive for the
    // wrapper; the default IUserData::Destruct returns false, so other objects are deleted at
    // once.
    if (m_pJSScriptReference && m_pJSScriptReference->Destruct())
        return 0; // the JavaScript wrapper's finaliser ends the object's life
    Obliterate();
    return 0;
}

ReflectedClass* CBaseObject::GetReflectedClass()
{
    return m_pReflectedClass;
}

size_t CBaseObject::CreateReference(CBaseObject** slot)
{
    m_WeakReferences.insert(slot);
    // Returns the number of registered slots after the insertion.
    return m_WeakReferences.size();
}

void CBaseObject::RemoveReference(CBaseObject** slot)
{
    m_WeakReferences.erase(slot);
}

void CBaseObject::CreateHeldReference(CBaseObject** slot)
{
    m_HeldReferences.insert(slot);
}

void CBaseObject::RemoveHeldReference(CBaseObject** slot)
{
    m_HeldReferences.erase(slot);
}

void CBaseObject::ClearWeakReferences()
{
    for (CBaseObject** slot : m_WeakReferences)
        *slot = nullptr;
    m_WeakReferences.clear();
    // Scoped weak references form an intrusive list; each one is emptied, and then the list head
    // is dropped.
    for (CScopedWeak* scoped = m_pScopedWeaks; scoped; scoped = scoped->m_pNext)
        scoped->m_pObject = nullptr;
    m_pScopedWeaks = nullptr;
}

void CBaseObject::Obliterate()
{
    m_bObliterating = true;
    delete this;
}

// Called only once the slot's assertion has found it empty.
static bool FillSlot(IUserData*& slot, IUserData* data)
{
    slot = data;
    return true;
}

bool CBaseObject::AddUserData(IUserData* data)
{
    // The && short-circuits, so the slot is filled only when the assertion expression is true;
    // otherwise data is neither stored nor deleted here.
    return GASSERT(!m_pUser) && FillSlot(m_pUser, data);
}

bool CBaseObject::AddScriptReference(IUserData* data)
{
    return GASSERT(!m_pScriptReference) && FillSlot(m_pScriptReference, data);
}

bool CBaseObject::AddJSScriptReference(IUserData* data)
{
    return GASSERT(!m_pJSScriptReference) && FillSlot(m_pJSScriptReference, data);
}

bool CBaseObject::AddSqScriptReference(IUserData* data)
{
    return GASSERT(!m_pSqScriptReference) && FillSlot(m_pSqScriptReference, data);
}

} // namespace Tarnwell3D
