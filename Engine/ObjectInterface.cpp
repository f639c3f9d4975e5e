// Engine objects as modules see them.
#include "Engine/ObjectInterface.h"

#include "Engine/ModuleRegistration.h"
#include "Engine/ReflectionInterfaces.h"
#include "Engine/Stream.h"

namespace Tarnwell3D
{

// When a module added a destructor, it runs here as the object drops this data. The view it gets
// has no object, so GetData returns this data and GetPrivate still answers. SetPrivate,
// AddDestructor and AssignClass return RESULT_NOT_SUPPORTED, IsA is false and GetReflectedClass
// gives null.
CModuleObjectData::~CModuleObjectData()
{
    if (!m_pDestructor)
        return;
    // The object is past use: the module gets a view that only answers GetPrivate.
    CObjectInterface* dying = new CObjectInterface(nullptr, this);
    m_pDestructor(dying, m_pDestructorUser);
    // Releases the view made above once the callback has returned.
    dying->Release();
}

CObjectInterface::CObjectInterface(CBaseObject* object, CModuleObjectData* dyingData)
    : m_pObject(object), m_pDyingData(dyingData)
{
    // Caching the wrapper on its object lets Get hand back this same wrapper while it lives. The
    // destructor clears the cache, so Get never returns a destroyed wrapper.
    if (object)
        object->SetInterfaceCache(this);
}

CObjectInterface::~CObjectInterface()
{
    if (m_pObject)
        m_pObject->SetInterfaceCache(nullptr);
}

CObjectInterface* CObjectInterface::Get(CBaseObject* object)
{
    if (!object)
        return nullptr;
    // A cached wrapper is reused with one more reference for the caller. A new one is made only
    // when none is cached.
    if (IBaseObject* cached = object->GetInterfaceCache())
    {
        cached->AddRef();
        return static_cast<CObjectInterface*>(cached);
    }
    return new CObjectInterface(object, nullptr);
}

CBaseObject* CObjectInterface::Unwrap(IBaseObject* object)
{
    // dynamic_cast yields null for a module pointer that this class did not make, which is how
    // foreign pointers unwrap to null.
    CObjectInterface* wrapper = dynamic_cast<CObjectInterface*>(object);
    return wrapper ? wrapper->m_pObject.Get() : nullptr;
}

CBaseObject* CObjectInterface::Unwrap(IStream* stream)
{
    CObjectInterface* wrapper = dynamic_cast<CObjectInterface*>(stream);
    return wrapper ? wrapper->m_pObject.Get() : nullptr;
}

void* CObjectInterface::Query(const tUUID& id)
{
    if (id == IBaseObject::ID)
        return Self(static_cast<IBaseObject*>(this));
    // IStream is offered only when the wrapped object is a Stream. For the dying view m_pObject is
    // null, so only IBaseObject is answered.
    if (id == IStream::ID && dynamic_cast<Stream*>(m_pObject.Get()))
        return Self(static_cast<IStream*>(this));
    return nullptr;
}

CModuleObjectData* CObjectInterface::GetData(bool create)
{
    // The dying view has no object and reads the data it was made with.
    if (!m_pObject)
        return m_pDyingData;
    IUserData* slot = m_pObject->GetUserData();
    // An existing slot goes through dynamic_cast, so a slot holding other user data yields null
    // and nothing is created over it. An empty slot with create false also yields null.
    if (slot || !create)
        return dynamic_cast<CModuleObjectData*>(slot);
    CModuleObjectData* data = new CModuleObjectData;
    // The new data goes into the object's slot, where later calls find it.
    m_pObject->AddUserData(data);
    return data;
}

Result CObjectInterface::SetPrivate(void* data)
{
    if (!m_pObject)
        return RESULT_NOT_SUPPORTED;
    CModuleObjectData* moduleData = GetData(true);
    if (!moduleData)
        return RESULT_NOT_SUPPORTED; // the slot is taken by the server's own data
    moduleData->m_pPrivate = data;
    return RESULT_OK;
}

void* CObjectInterface::GetPrivate()
{
    CModuleObjectData* moduleData = GetData(false);
    return moduleData ? moduleData->m_pPrivate : nullptr;
}

bool CObjectInterface::IsA(IReflectedClass* reflectedClass)
{
    ReflectedClass* expected = CClassInterface::Unwrap(reflectedClass);
    ReflectedClass* actual = m_pObject ? m_pObject->GetReflectedClass() : nullptr;
    return expected && actual && actual->IsA(expected);
}

Result CObjectInterface::AddDestructor(ModuleDestructor callback, void* user)
{
    if (!callback)
        return RESULT_NULL_POINTER;
    // A destructor needs a live object, so the dying view is refused. Each object takes one
    // destructor: a second call gets RESULT_NOT_SUPPORTED rather than replacing the first.
    CModuleObjectData* moduleData = m_pObject ? GetData(true) : nullptr;
    if (!moduleData || moduleData->m_pDestructor)
        return RESULT_NOT_SUPPORTED;
    moduleData->m_pDestructor = callback;
    moduleData->m_pDestructorUser = user;
    // The callback lives in the active module's code and may run whenever the object dies, so that
    // registration is asked to pin its code.
    if (CModuleRegistration* registration = CModuleRegistration::GetActive())
        registration->PinCode();
    return RESULT_OK;
}

Result CObjectInterface::AssignClass(IReflectedClass* reflectedClass)
{
    // The class is unwrapped first, so a null or foreign class gives RESULT_NULL_POINTER even on
    // the dying view.
    ReflectedClass* assigned = CClassInterface::Unwrap(reflectedClass);
    if (!assigned)
        return RESULT_NULL_POINTER;
    if (!m_pObject)
        return RESULT_NOT_SUPPORTED;
    m_pObject->SetReflectedClass(assigned);
    return RESULT_OK;
}

Result CObjectInterface::GetReflectedClass(IReflectedClass** out)
{
    ReflectedClass* reflectedClass = m_pObject ? m_pObject->GetReflectedClass() : nullptr;
    // A fresh CClassInterface is made on each call. GiveInterface receives null when there is no
    // object or no class.
    return GiveInterface<IReflectedClass>(out, reflectedClass ? new CClassInterface(reflectedClass) : nullptr);
}

static FunctionInterfaceFactory g_pFunctionInterfaceFactory = nullptr;

void SetFunctionInterfaceFactory(FunctionInterfaceFactory factory)
{
    g_pFunctionInterfaceFactory = factory;
}

IFunction* GetFunctionInterface(CFunction* function)
{
    // Null when the function is null or no factory has been installed.
    return function && g_pFunctionInterfaceFactory ? g_pFunctionInterfaceFactory(function) : nullptr;
}

} // namespace Tarnwell3D
