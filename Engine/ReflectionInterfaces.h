// The module-side view of the reflection tree: IReflectedNamespace and IReflectedClass over the
// facade's namespaces and classes. A module adds functions, properties, classes and namespaces
// through them; a name already taken is refused (-3) and logged, and what a registering module adds
// is recorded so that it can be taken out if the module fails. The wrappers borrow the tree's
// nodes, which live as long as the scripting facade. Main thread only.
#pragma once

#include "Engine/InterfaceWrapper.h"
#include "Engine/Reflection.h"

namespace Tarnwell3D
{

class CNamespaceInterface final : public CInterfaceWrapper<CNamespaceInterface, IReflectedNamespace>
{
public:
    explicit CNamespaceInterface(ReflectedNamespace* reflectedNamespace) : m_pNamespace(reflectedNamespace) {}
    // The node behind a module's pointer; null for null or a pointer that is not ours.
    static ReflectedNamespace* Unwrap(IReflectedNamespace* reflectedNamespace);

    void* Query(const tUUID& id);

    Result Clear() override;
    Result GetNamespace(const char* name, IReflectedNamespace** out) override;
    Result AddNamespace(const char* name, IReflectedNamespace** out) override;
    Result RegisterFunction(const char* name, const char* mask, ModuleFunction callback, void* user) override;
    Result AddProperty(void* user, const char* name, uint8_t type, ModuleFunction getter,
                       ModuleFunction setter) override;
    Result NewClass(IReflectedClass** out, const char* name, IReflectedClass* parent) override;
    const char* GetName() override { return m_pNamespace->GetName(); }

private:
    ReflectedNamespace* m_pNamespace;
};

class CClassInterface final : public CInterfaceWrapper<CClassInterface, IReflectedClass>
{
public:
    explicit CClassInterface(ReflectedClass* reflectedClass) : m_pClass(reflectedClass) {}
    static ReflectedClass* Unwrap(IReflectedClass* reflectedClass);

    void* Query(const tUUID& id);

    const char* GetName() override { return m_pClass->GetName(); }
    Result Clear() override;
    bool IsA(IReflectedClass* other) override;
    Result RegisterConstructor(const char* mask, ModuleFunction callback, void* user) override;
    Result RegisterClone(ModuleFunction callback, void* user) override;
    Result RegisterMove(ModuleFunction callback, void* user) override;
    Result RegisterToString(ModuleFunction callback, void* user) override;
    Result RegisterFunction(const char* name, const char* mask, ModuleFunction callback, void* user) override;
    Result AddProperty(void* user, const char* name, uint8_t type, ModuleFunction getter,
                       ModuleFunction setter) override;

private:
    // Sets one of the four handlers, remembering the previous one for an undo.
    Result SetHandler(ReflectedFunction ReflectedClass::*handler, const char* mask, ModuleFunction callback,
                      void* user);

    ReflectedClass* m_pClass;
};

} // namespace Tarnwell3D
