// Holding Squirrel values from native code. CSqVMHandle is shared by everything that keeps a
// counted Squirrel reference and reads null once the engine has closed its VM, so a reference
// released late (by native code after shutdown) touches nothing. tSquirrelStrongReference is one
// counted reference; CArgumentSqRef carries a Squirrel value that has no other kind.
// Main thread only; the handle's count is atomic like every reference count.
#pragma once

#include "Engine/Arguments.h"
#include "Squirrel/squirrel.h"

namespace Tarnwell3D
{

class CSqVMHandle : public CRefCounted
{
public:
    explicit CSqVMHandle(HSQUIRRELVM vm) : m_VM(vm) {}
    // The VM itself (not one of its threads); null once it is closed.
    HSQUIRRELVM GetVM() const { return m_VM; }
    void Close() { m_VM = nullptr; }

private:
    HSQUIRRELVM m_VM;
};

struct tSquirrelStrongReference
{
    tSquirrelStrongReference() { sq_resetobject(&m_Object); }
    tSquirrelStrongReference(const tSquirrelStrongReference&) = delete;
    tSquirrelStrongReference& operator=(const tSquirrelStrongReference&) = delete;
    ~tSquirrelStrongReference() { Clear(); }

    // Replaces the held value by the value at `index` of `thread` (the stack is left as it was).
    void Set(CSqVMHandle* handle, HSQUIRRELVM thread, SQInteger index);
    // Pushes the held value; null when empty or when the VM is gone (then false).
    bool Push(HSQUIRRELVM thread) const;
    void Clear();
    // Takes a second reference to the other's value.
    void Copy(const tSquirrelStrongReference& other);

    bool IsEmpty() const { return !m_pHandle || !m_pHandle->GetVM() || sq_isnull(m_Object); }
    const HSQOBJECT& GetObject() const { return m_Object; }
    CSqVMHandle* GetHandle() const { return m_pHandle; }

    Strong<CSqVMHandle> m_pHandle;
    HSQOBJECT m_Object;
};

class CArgumentSqRef : public CArgument
{
public:
    CArgumentSqRef() : CArgument(ARGUMENT_SQREF) {}

    tSquirrelStrongReference& GetReference() { return m_Reference; }
    const tSquirrelStrongReference& GetReference() const { return m_Reference; }
    CArgument* Clone() const override;

private:
    tSquirrelStrongReference m_Reference;
};

} // namespace Tarnwell3D
