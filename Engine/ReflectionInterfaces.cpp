// Modules adding to the reflection tree.
#include "Engine/ReflectionInterfaces.h"

#include <cstring>

#include "Engine/ModuleRegistration.h"

namespace Tarnwell3D
{

// When no module registration is active, the change stays in place and nothing is queued to undo
// it.
static void RecordUndo(std::function<void()> undo)
{
    if (CModuleRegistration* registration = CModuleRegistration::GetActive())
        registration->AddUndo(std::move(undo));
}

// The shared checks of a new function or property: 0, or the code to give the module.
static Result CheckNewMember(const char* owner, const char* name, bool present)
{
    if (!name)
        return RESULT_NULL_POINTER;
    // A taken name is logged through ReportModuleConflict and refused, and the existing member is
    // left as it was.
    if (present)
    {
        ReportModuleConflict("%s.%s is registered twice", owner, name);
        return RESULT_CANNOT_CREATE;
    }
    return RESULT_OK;
}

static Result AddMemberFunction(ReflectedMembers* members, const char* owner, const char* name, const char* mask,
                                ModuleFunction callback, void* user)
{
    // The callback is checked before the name, so a null callback gives RESULT_NULL_POINTER even
    // when the name is also taken.
    if (!callback)
        return RESULT_NULL_POINTER;
    if (Result result = CheckNewMember(owner, name, members->GetFunction(name) != nullptr))
        return result;
    ReflectedFunction* function = members->RegisterFunction(ScriptFunction(name, mask, callback), user);
    // The undo holds raw pointers to the node and the new function; if the module fails, the
    // registration runs it to take the function out again.
    RecordUndo([members, function] { members->RemoveFunction(function); });
    return RESULT_OK;
}

static Result AddMemberProperty(ReflectedMembers* members, const char* owner, void* user, const char* name,
                                uint8_t type, ModuleFunction getter, ModuleFunction setter)
{
    // Only the getter is required; the setter is passed on unchecked, so a property may be
    // registered with a null setter.
    if (!getter)
        return RESULT_NULL_POINTER;
    if (Result result = CheckNewMember(owner, name, members->FindOwnProperty(name) != nullptr))
        return result;
    ReflectedProperty* property = members->AddProperty(user, name, type, getter, setter);
    RecordUndo([members, property] { members->RemoveProperty(property); });
    return RESULT_OK;
}

ReflectedNamespace* CNamespaceInterface::Unwrap(IReflectedNamespace* reflectedNamespace)
{
    // dynamic_cast gives null both for a null pointer and for an IReflectedNamespace made outside
    // this wrapper, so callers cannot tell those two cases apart.
    CNamespaceInterface* wrapper = dynamic_cast<CNamespaceInterface*>(reflectedNamespace);
    return wrapper ? wrapper->m_pNamespace : nullptr;
}

void* CNamespaceInterface::Query(const tUUID& id)
{
    return id == IReflectedNamespace::ID ? Self(static_cast<IReflectedNamespace*>(this)) : nullptr;
}

Result CNamespaceInterface::Clear()
{
    // Clear records no undo, so what it removes stays removed even if the module fails later.
    m_pNamespace->Clear();
    return RESULT_OK;
}

// The child of that name, or null.
static ReflectedNamespace* FindChild(const ReflectedNamespace* parent, const char* name)
{
    // This is a linear search by exact, case-sensitive name; callers have already refused a null
    // name.
    for (const std::unique_ptr<ReflectedNamespace>& child : parent->GetNamespaces())
        if (strcmp(child->GetName(), name) == 0)
            return child.get();
    return nullptr;
}

Result CNamespaceInterface::GetNamespace(const char* name, IReflectedNamespace** out)
{
    if (!name)
        return RESULT_NULL_POINTER;
    ReflectedNamespace* child = FindChild(m_pNamespace, name);
    // Each call makes a new wrapper that borrows the same node, so two lookups of one name give
    // different interface objects.
    return GiveInterface<IReflectedNamespace>(out, child ? new CNamespaceInterface(child) : nullptr);
}

Result CNamespaceInterface::AddNamespace(const char* name, IReflectedNamespace** out)
{
    // Unlike GetNamespace, this method checks `out` before doing anything.
    if (!name || !out)
        return RESULT_NULL_POINTER;
    ReflectedNamespace* child = FindChild(m_pNamespace, name);
    // An existing namespace is reused rather than refused, so adding a name twice succeeds and
    // records an undo only for the first add.
    if (!child)
    {
        child = m_pNamespace->AddNamespace(name);
        ReflectedNamespace* parent = m_pNamespace;
        RecordUndo([parent, child] { parent->RemoveNamespace(child); });
    }
    return GiveInterface<IReflectedNamespace>(out, new CNamespaceInterface(child));
}

Result CNamespaceInterface::RegisterFunction(const char* name, const char* mask, ModuleFunction callback, void* user)
{
    return AddMemberFunction(m_pNamespace, m_pNamespace->GetName(), name, mask, callback, user);
}

Result CNamespaceInterface::AddProperty(void* user, const char* name, uint8_t type, ModuleFunction getter,
                                        ModuleFunction setter)
{
    return AddMemberProperty(m_pNamespace, m_pNamespace->GetName(), user, name, type, getter, setter);
}

Result CNamespaceInterface::NewClass(IReflectedClass** out, const char* name, IReflectedClass* parent)
{
    if (!out || !name)
        return RESULT_NULL_POINTER;
    *out = nullptr;
    ReflectedClass* parentClass = CClassInterface::Unwrap(parent);
    // A null parent makes a class with no parent, but a parent that this wrapper did not make is
    // refused.
    if (parent && !parentClass)
        return RESULT_NULL_POINTER;
    if (m_pNamespace->GetClass(name))
    {
        ReportModuleConflict("class %s.%s is registered twice", m_pNamespace->GetName(), name);
        return RESULT_CANNOT_CREATE;
    }
    ReflectedClass* reflectedClass = m_pNamespace->NewClass(name, parentClass);
    ReflectedNamespace* owner = m_pNamespace;
    RecordUndo([owner, reflectedClass] { owner->RemoveClass(reflectedClass); });
    *out = new CClassInterface(reflectedClass);
    return RESULT_OK;
}

ReflectedClass* CClassInterface::Unwrap(IReflectedClass* reflectedClass)
{
    CClassInterface* wrapper = dynamic_cast<CClassInterface*>(reflectedClass);
    return wrapper ? wrapper->m_pClass : nullptr;
}

void* CClassInterface::Query(const tUUID& id)
{
    return id == IReflectedClass::ID ? Self(static_cast<IReflectedClass*>(this)) : nullptr;
}

Result CClassInterface::Clear()
{
    m_pClass->Clear();
    return RESULT_OK;
}

bool CClassInterface::IsA(IReflectedClass* other)
{
    ReflectedClass* otherClass = Unwrap(other);
    // The result is false for a null or foreign `other`, instead of an error.
    return otherClass && m_pClass->IsA(otherClass);
}

Result CClassInterface::SetHandler(ReflectedFunction ReflectedClass::*handler, const char* mask,
                                   ModuleFunction callback, void* user)
{
    if (!callback)
        return RESULT_NULL_POINTER;
    ReflectedClass* reflectedClass = m_pClass;
    // The handler is copied before the Register call replaces it, so the undo can restore it
    // exactly, even when it was never set.
    ReflectedFunction previous = reflectedClass->*handler;
    // Only the four Register methods below call this, so the last branch is always m_ToString.
    if (handler == &ReflectedClass::m_Constructor)
        reflectedClass->RegisterConstructor(mask, callback, user);
    else if (handler == &ReflectedClass::m_Clone)
        reflectedClass->RegisterClone(callback, user);
    else if (handler == &ReflectedClass::m_Move)
        reflectedClass->RegisterMove(callback, user);
    else
        reflectedClass->RegisterToString(callback, user);
    // The undo assigns the saved handler straight back to the field instead of going through a
    // Register call.
    RecordUndo([reflectedClass, handler, previous] { reflectedClass->*handler = previous; });
    return RESULT_OK;
}

Result CClassInterface::RegisterConstructor(const char* mask, ModuleFunction callback, void* user)
{
    return SetHandler(&ReflectedClass::m_Constructor, mask, callback, user);
}

Result CClassInterface::RegisterClone(ModuleFunction callback, void* user)
{
    // Only the constructor takes a mask; the other three handlers pass null.
    return SetHandler(&ReflectedClass::m_Clone, nullptr, callback, user);
}

Result CClassInterface::RegisterMove(ModuleFunction callback, void* user)
{
    return SetHandler(&ReflectedClass::m_Move, nullptr, callback, user);
}

Result CClassInterface::RegisterToString(ModuleFunction callback, void* user)
{
    return SetHandler(&ReflectedClass::m_ToString, nullptr, callback, user);
}

Result CClassInterface::RegisterFunction(const char* name, const char* mask, ModuleFunction callback, void* user)
{
    return AddMemberFunction(m_pClass, m_pClass->GetName(), name, mask, callback, user);
}

Result CClassInterface::AddProperty(void* user, const char* name, uint8_t type, ModuleFunction getter,
                                    ModuleFunction setter)
{
    return AddMemberProperty(m_pClass, m_pClass->GetName(), user, name, type, getter, setter);
}

} // namespace Tarnwell3D
