// CNativeModules: the native modules loaded at start-up, each a shared object below the "modules"
// folder beside the executable that exports RegisterModule (and optionally MODULE_NAME and
// UnregisterModule). Owned by the resource manager. Load() runs before the bindings publish the
// reflection tree; a module that fails is taken out of the tree and unloaded before anything of it
// is published. A registered module stays mapped until the process ends, since the tree, script
// wrappers and function values may call into it up to the last moment; at shutdown each gets its
// UnregisterModule call. Main thread only.
#pragma once

#include <string>
#include <vector>

namespace Tarnwell3D
{

class CScripting;
class ReflectedNamespace;

class CNativeModules
{
public:
    // `baseFolder` ends in "/": relative module paths are resolved against it, and every module
    // must lie in its "modules" folder. The facade is borrowed and outlives this object.
    CNativeModules(CScripting* scripting, std::string baseFolder);
    // Calls UnregisterModule of every loaded module, in load order.
    ~CNativeModules();
    CNativeModules(const CNativeModules&) = delete;
    CNativeModules& operator=(const CNativeModules&) = delete;

    // The shared object (without ".so") for a module's `src`: relative to the base folder, or
    // absolute, and inside its "modules" folder. False with the reason when `source` is empty,
    // has a ".." component, or points elsewhere.
    static bool ResolvePath(const char* source, const std::string& baseFolder, std::string& path, std::string& reason);

    // Loads and registers one module; false after logging why ("Module %s failed to load!",
    // "'RegisterModule' undefined in module %s!", "Module %s failed to register: %s", ...).
    bool Load(const char* source);

    size_t GetCount() const { return m_Modules.size(); }

private:
    struct tModule
    {
        std::string m_Name;
        void* m_pHandle;
        void* m_pContext; // what RegisterModule returned
        ReflectedNamespace* m_pNamespace;
    };

    // Runs RegisterModule; false with the reason when it failed, threw or conflicted.
    bool Register(void* handle, tModule& module, std::string& reason);

    CScripting* m_pScripting;
    std::string m_BaseFolder;
    std::vector<tModule> m_Modules;
};

} // namespace Tarnwell3D
