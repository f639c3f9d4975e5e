// CInterfaceWrapper: the reference count and interface lookup shared by every wrapper that a native
// module sees. A wrapper starts with one reference (its creator's) and deletes itself at zero; the
// server object it wraps is held by the derived class. Main thread only: the count is not atomic.
#pragma once

#include "Engine/TarnwellInterfaces.h"

namespace Tarnwell3D
{

// TDerived answers Query(id): the requested interface with one reference added, or null.
template <typename TDerived, typename... TInterfaces> class CInterfaceWrapper : public TInterfaces...
{
public:
    CInterfaceWrapper() = default;
    CInterfaceWrapper(const CInterfaceWrapper&) = delete;
    CInterfaceWrapper& operator=(const CInterfaceWrapper&) = delete;
    virtual ~CInterfaceWrapper() = default;

    Result GetInterface(const tUUID& id, void** out) override
    {
        if (!out)
            return RESULT_NULL_POINTER;
        *out = static_cast<TDerived*>(this)->Query(id);
        return *out ? RESULT_OK : RESULT_NOT_FOUND;
    }
    uint32_t AddRef() override { return ++m_Count; }
    uint32_t Release() override
    {
        if (--m_Count != 0)
            return m_Count;
        delete this;
        return 0;
    }

protected:
    // The interface `as` of this wrapper, with a reference added for the caller.
    template <typename TInterface> void* Self(TInterface* as)
    {
        AddRef();
        return as;
    }

private:
    uint32_t m_Count = 1;
};

// Stores `value` in a module's out parameter; -6 when the parameter is null (the reference is then
// dropped) and -5 when there is nothing to give.
template <typename TInterface> Result GiveInterface(TInterface** out, TInterface* value)
{
    if (!out)
    {
        if (value)
            value->Release();
        return RESULT_NULL_POINTER;
    }
    *out = value;
    return value ? RESULT_OK : RESULT_NOT_FOUND;
}

} // namespace Tarnwell3D
