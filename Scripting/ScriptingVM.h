// The interface each script language implements behind the facade: CScriptingVM (one engine),
// CScriptEnvironment (one resource's isolated context in that engine) and CFunction (a script
// function that native code calls later: event and command handlers, timers, exports).
// Engines are owned by CScripting; environments by their resource until Destroy(); functions are
// reference-counted and may outlive their environment, whose Call then fails with a log line.
// They may outlive the engine too: an engine detaches every environment object still alive when
// it is destroyed, so nothing released later reaches back into it. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "Engine/ArgumentArray.h"
#include "Engine/Reflection.h"
#include "Engine/Stream.h"

namespace Tarnwell3D
{

class CResource;
class CScripting;

class CScriptEnvironment
{
public:
    virtual ~CScriptEnvironment() = default;
    CScriptEnvironment(const CScriptEnvironment&) = delete;
    CScriptEnvironment& operator=(const CScriptEnvironment&) = delete;

    // Tears the context down: the engine drops every script value the context holds and the
    // environment is released. Safe while the environment's own code is running: what that code
    // still uses stays alive until it returns.
    virtual void Destroy() = 0;
    // Compiles and runs one script file. `name` is the file's path inside the resource, used in
    // error messages. False when it does not compile or its top-level code throws; the error
    // has been logged with the resource, the file, the line and the call stack.
    virtual bool DoFile(Stream* source, const char* name) = 0;

    // Borrowed; the resource outlives its environments.
    CResource* GetResource() const { return m_pResource; }
    void SetResource(CResource* resource) { m_pResource = resource; }
    // The resource's name, given at creation.
    const char* GetName() const { return m_Name.c_str(); }
    // Whether the engine refused this environment memory past the script memory budget; the
    // resource manager then stops the resource.
    virtual bool IsOverMemoryBudget() const { return false; }

protected:
    explicit CScriptEnvironment(const char* name) : m_Name(name ? name : "") {}

private:
    CResource* m_pResource = nullptr;
    std::string m_Name;
};

class CScriptingVM
{
public:
    explicit CScriptingVM(CScripting* scripting) : m_pScripting(scripting) {}
    virtual ~CScriptingVM() = default;
    CScriptingVM(const CScriptingVM&) = delete;
    CScriptingVM& operator=(const CScriptingVM&) = delete;

    // Publishes the whole reflection tree in the engine. Called once, after every registration
    // and before any resource starts.
    virtual bool DefineClasses() = 0;
    // Runs the engine's collector now.
    virtual void CollectGarbage() = 0;
    // The bytes the engine's heap holds now, every resource's together; -1 when it cannot say.
    virtual int64_t GetMemoryBytes() { return -1; }
    // A fresh, isolated context with the published globals, or null when the engine refuses.
    virtual CScriptEnvironment* CreateEnvironment(const char* name) = 0;

    // The same, with the resource stored in the new environment.
    CScriptEnvironment* CreateEnvironment(CResource* resource, const char* name)
    {
        CScriptEnvironment* environment = CreateEnvironment(name);
        if (environment)
            environment->SetResource(resource);
        return environment;
    }

    CScripting* GetScripting() const { return m_pScripting; }

protected:
    // The class-definition walk every binding makes: each class of the namespace, then each
    // child namespace the same way. Stops at the first class `define` refuses (false).
    template <typename TDefine> static bool DefineClassTree(ReflectedNamespace* reflectedNamespace, TDefine define)
    {
        for (const std::unique_ptr<ReflectedClass>& reflectedClass : reflectedNamespace->GetClasses())
            if (!define(reflectedClass.get()))
                return false;
        for (const std::unique_ptr<ReflectedNamespace>& child : reflectedNamespace->GetNamespaces())
            if (!DefineClassTree(child.get(), define))
                return false;
        return true;
    }

private:
    CScripting* m_pScripting;
};

// A script function held by native code. Whoever stores one holds a strong reference.
class CFunction : public CBaseObject
{
public:
    explicit CFunction(CScripting* scripting);

    // Calls the function with the values and appends its first result, converted, to `result`
    // when that is not null. False when the function throws, ran out of time or its environment
    // is gone; the engine has logged why.
    virtual bool Call(const CArguments& arguments, CReturnValue* result) = 0;
    // Where the function is defined, "file:line", for the monitor's slowest call; empty when the
    // engine cannot tell.
    virtual std::string GetLocation() const { return std::string(); }
    // Whether both hold the same script function (two holders may wrap one function).
    virtual bool IsSameFunction(const CFunction* other) const { return other == this; }

    CScripting* GetScripting() const { return m_pScripting; }

private:
    CScripting* m_pScripting;
};

} // namespace Tarnwell3D
