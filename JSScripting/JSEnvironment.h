// CJSScriptEnvironment: one resource's realm and global object in the shared JavaScript engine.
// CJSFunction: a JavaScript function held by native code together with its environment.
// Environments are reference-counted: the resource holds one reference until Destroy(), the
// running-environment stack and every CJSFunction hold others, so an environment destroyed from
// inside its own code stays usable until that code returns. Ownership against the engine: an
// environment never keeps the engine alive (CScripting owns it). Instead every environment object
// is registered with its engine from construction to deletion, Destroy() included, and the engine
// detaches each one it still knows before it destroys its context; a detached environment (and
// its functions) then fails calls and touches nothing. Main thread only.
#pragma once

#include "JSScripting/JSScripting.h"

namespace Tarnwell3D
{

class CJSScriptEnvironment : public CBaseObject, public CScriptEnvironment
{
public:
    CJSScriptEnvironment(CJSScripting* vm, const char* name);
    ~CJSScriptEnvironment() override;

    // Builds the global with the standard classes, the console, the constants and the published
    // namespace; false (logged) when the engine refuses.
    bool Create(JSObject* templateGlobal);
    void Destroy() override;
    bool DoFile(Stream* source, const char* name) override;
    // Compiles and runs text as the file `name`.
    bool Evaluate(const char* text, size_t length, const char* name);

    // True until Destroy() or until the engine has shut down.
    bool IsAlive() const { return m_pVM && !m_bDestroyed; }
    CJSScripting* GetVM() const { return m_pVM; }
    JSObject* GetGlobal() const { return m_Global.GetObject(); }
    // The engine is shutting down: forget it.
    void Detach();
    // Its code met the engine's heap limit.
    void MarkOverMemoryBudget() { m_bOverMemoryBudget = true; }
    bool IsOverMemoryBudget() const override { return m_bOverMemoryBudget; }

private:
    bool DefineGlobals(JS::HandleObject global);

    CJSScripting* m_pVM;
    CJSRoot m_Global;
    bool m_bDestroyed = false;
    bool m_bOverMemoryBudget = false;
};

class CJSFunction : public CFunction
{
public:
    CJSFunction(CJSScriptEnvironment* environment, JSObject* function);

    // Fails with a log line, without touching the engine, once the environment is gone.
    std::string GetLocation() const override;
    bool Call(const CArguments& arguments, CReturnValue* result) override;
    // The JavaScript function itself, or null once it is gone.
    JSObject* GetFunctionObject() const { return m_Function.GetObject(); }
    CJSScriptEnvironment* GetEnvironment() const { return m_pEnvironment; }

private:
    CJSRoot m_Function;
    Strong<CJSScriptEnvironment> m_pEnvironment;
};

} // namespace Tarnwell3D
