// The module-side view of engine objects: IBaseObject (and IStream for a stream) over a CBaseObject,
// with the per-object private pointer and destructor that modules attach, and the hook through
// which the scripting facade makes IFunction wrappers for script functions. A wrapper holds one
// reference to its object and is cached on it while it lives. Main thread only.
#pragma once

#include "Engine/InterfaceWrapper.h"
#include "Engine/TarnwellReference.h"

namespace Tarnwell3D
{

class CFunction;
class ReflectedClass;

// What a module hung on one object: its private pointer and its destructor. Lives in the object's
// user-data slot and runs the destructor when the object is destroyed.
class CModuleObjectData : public IUserData
{
public:
    ~CModuleObjectData() override;

    void* m_pPrivate = nullptr;
    ModuleDestructor m_pDestructor = nullptr;
    void* m_pDestructorUser = nullptr;
};

class CObjectInterface final : public CInterfaceWrapper<CObjectInterface, IBaseObject, IStream>
{
public:
    // The object's wrapper with one reference for the caller (created and cached on first request);
    // null for a null object.
    static CObjectInterface* Get(CBaseObject* object);
    // The engine object behind a module's pointer; null for null or a pointer that is not ours.
    static CBaseObject* Unwrap(IBaseObject* object);
    static CBaseObject* Unwrap(IStream* stream);

    void* Query(const tUUID& id);

    Result SetPrivate(void* data) override;
    void* GetPrivate() override;
    bool IsA(IReflectedClass* reflectedClass) override;
    Result AddDestructor(ModuleDestructor callback, void* user) override;
    Result AssignClass(IReflectedClass* reflectedClass) override;
    Result GetReflectedClass(IReflectedClass** out) override;

private:
    friend class CModuleObjectData;
    // `object` null: the view handed to a destructor while its object is being destroyed, which
    // only reads the private pointer.
    CObjectInterface(CBaseObject* object, CModuleObjectData* dyingData);
    ~CObjectInterface() override;

    // The object's module data, created when `create` is set; null when the slot holds other data.
    CModuleObjectData* GetData(bool create);

    Strong<CBaseObject> m_pObject;
    CModuleObjectData* m_pDyingData;
};

// Makes the IFunction view of a script function (one reference for the caller). The scripting
// facade installs it; without it functions are not offered to modules.
typedef IFunction* (*FunctionInterfaceFactory)(CFunction* function);
void SetFunctionInterfaceFactory(FunctionInterfaceFactory factory);
// The IFunction view, or null.
IFunction* GetFunctionInterface(CFunction* function);

} // namespace Tarnwell3D
