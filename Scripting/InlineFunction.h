// CInlineFunction: a module's callback held as a CFunction, so that scripts and the server call it
// like a script function (event handlers, timers, reflection.call). CFunctionInterface is the
// IFunction view of any CFunction that modules receive. Both hold a reference to their function.
// Main thread only.
#pragma once

#include "Engine/InterfaceWrapper.h"
#include "Scripting/ScriptingVM.h"

namespace Tarnwell3D
{

class CInlineFunction final : public CFunction
{
public:
    // `callback` and `user` belong to the module, whose code stays loaded while this lives.
    CInlineFunction(CScripting* scripting, ModuleFunction callback, void* user);

    // Runs the callback in a frame of its own (no resource, no `this`); false after the module
    // reported an error, which is then logged.
    bool Call(const CArguments& arguments, CReturnValue* result) override;
    bool IsSameFunction(const CFunction* other) const override;

private:
    ModuleFunction m_pCallback;
    void* m_pUser;
};

class CFunctionInterface final : public CInterfaceWrapper<CFunctionInterface, IFunction>
{
public:
    explicit CFunctionInterface(CFunction* function) : m_pFunction(function) {}
    // The factory the facade installs for the engine's wrappers.
    static IFunction* Create(CFunction* function) { return new CFunctionInterface(function); }

    void* Query(const tUUID& id);
    Result Call(IArray* arguments, IArray* results) override;

private:
    Strong<CFunction> m_pFunction;
};

} // namespace Tarnwell3D
