// Counted Squirrel references that survive the VM being closed before them.
#include "SquirrelScripting/SqReference.h"

namespace Tarnwell3D
{

void tSquirrelStrongReference::Set(CSqVMHandle* handle, HSQUIRRELVM thread, SQInteger index)
{
    // Clear runs first, so the previous value is released. Without a handle or an open VM the
    // reference stays empty. The reference is counted on the VM itself, whichever thread's stack
    // the value was read from.
    Clear();
    if (!handle || !handle->GetVM())
        return;
    sq_getstackobj(thread, index, &m_Object);
    sq_addref(handle->GetVM(), &m_Object);
    m_pHandle = handle;
}

bool tSquirrelStrongReference::Push(HSQUIRRELVM thread) const
{
    if (IsEmpty())
    {
        sq_pushnull(thread);
        return false;
    }
    sq_pushobject(thread, m_Object);
    return true;
}

void tSquirrelStrongReference::Clear()
{
    // Once the VM is closed, the object is only forgotten, because the VM can no longer be called.
    if (m_pHandle && m_pHandle->GetVM())
        sq_release(m_pHandle->GetVM(), &m_Object);
    sq_resetobject(&m_Object);
    m_pHandle.Reset();
}

void tSquirrelStrongReference::Copy(const tSquirrelStrongReference& other)
{
    Clear();
    if (other.IsEmpty())
        return;
    m_Object = other.m_Object;
    // The copy counts its own reference and shares the same handle, so it too turns inert when the
    // VM is closed.
    sq_addref(other.m_pHandle->GetVM(), &m_Object);
    m_pHandle = other.m_pHandle;
}

CArgument* CArgumentSqRef::Clone() const
{
    CArgumentSqRef* copy = new CArgumentSqRef();
    copy->m_Reference.Copy(m_Reference);
    return copy;
}

} // namespace Tarnwell3D
