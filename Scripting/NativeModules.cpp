// Finding, registering and unregistering native modules.
#include "Scripting/NativeModules.h"

#include <dlfcn.h>
#include <exception>

#include "Engine/Context.h"
#include "Engine/ModuleRegistration.h"
#include "Engine/OS.h"
#include "Engine/ReflectionInterfaces.h"
#include "Scripting/ModuleInterface.h"
#include "Scripting/Scripting.h"

namespace Tarnwell3D
{

// RegisterModule receives the module's namespace wrapper (null without MODULE_NAME) and its
// interface. The pointer it returns is kept and given back to UnregisterModule at shutdown.
typedef void* (*RegisterModuleProc)(IReflectedNamespace* moduleNamespace, IModuleInterface* module);
typedef void (*UnregisterModuleProc)(void* context);

// This folder is appended to the base folder to form the one directory modules may be loaded from.
static const char kModulesFolder[] = "modules/";

CNativeModules::CNativeModules(CScripting* scripting, std::string baseFolder)
    : m_pScripting(scripting), m_BaseFolder(std::move(baseFolder))
{
}

CNativeModules::~CNativeModules()
{
    // No dlclose: script values and wrappers may still point at module code until the process ends.
    for (const tModule& module : m_Modules)
    {
        // UnregisterModule is optional; modules that do not export it are skipped.
        auto unregister =
            reinterpret_cast<UnregisterModuleProc>(OS::LoadFunction(module.m_pHandle, "UnregisterModule"));
        if (!unregister)
            continue;
        // Catching here keeps one throwing module from escaping the destructor or skipping the
        // modules after it.
        try
        {
            unregister(module.m_pContext);
        }
        catch (...)
        {
            Context::LogWarn("Module %s threw while unregistering", module.m_Name.c_str());
        }
    }
}

bool CNativeModules::ResolvePath(const char* source, const std::string& baseFolder, std::string& path,
                                 std::string& reason)
{
    // Backslashes become slashes first, so the ".." and prefix checks see one separator. A null
    // source becomes empty and is refused.
    std::string relative = source ? source : "";
    for (char& character : relative)
        if (character == '\\')
            character = '/';
    const std::string modulesFolder = baseFolder + kModulesFolder;
    if (relative.empty() || relative.back() == '/')
    {
        reason = "no module file named";
        return false;
    }
    // The bound is <= size so the component after the last slash is checked too. For example,
    // "modules/a/.." splits into "modules", "a" and "..", and is refused.
    for (size_t start = 0; start <= relative.size();)
    {
        size_t end = relative.find('/', start);
        if (end == std::string::npos)
            end = relative.size();
        if (relative.compare(start, end - start, "..") == 0)
        {
            reason = "\"..\" is not allowed in a module path";
            return false;
        }
        start = end + 1;
    }
    // A leading slash keeps the path as given; anything else is joined to the base folder. With
    // base "/game/", "modules/net" becomes "/game/modules/net", which passes the prefix check.
    path = relative.front() == '/' ? relative : baseFolder + relative;
    if (path.compare(0, modulesFolder.size(), modulesFolder) != 0)
    {
        reason = "modules are loaded only from " + modulesFolder;
        return false;
    }
    return true;
}

bool CNativeModules::Load(const char* source)
{
    // The name is whatever follows the last slash or backslash. It is used in log messages, as the
    // registration's name and as the kept module's name.
    const char* name = source;
    for (const char* character = source; *character; ++character)
        if (*character == '/' || *character == '\\')
            name = character + 1;

    std::string path;
    std::string reason;
    if (!ResolvePath(source, m_BaseFolder, path, reason))
    {
        Context::LogWarn("Module %s refused: %s", name, reason.c_str());
        return false;
    }
    // The ".so" suffix is added only for loading; the checked path carries none.
    void* handle = OS::LoadObject((path + ".so").c_str());
    if (!handle)
    {
        Context::LogWarn("Module %s failed to load!", name);
        // dlerror supplies the loader's own text for the failure, when it has one.
        const char* loaderError = dlerror();
        if (loaderError)
            Context::LogWarn("%s", loaderError);
        return false;
    }
    // Checking the export before registration lets a module without it be unloaded before anything
    // of it is added.
    if (!OS::LoadFunction(handle, "RegisterModule"))
    {
        Context::LogWarn("'RegisterModule' undefined in module %s!", name);
        OS::UnloadObject(handle);
        return false;
    }
    tModule module{name, handle, nullptr, nullptr};
    // Register and the interfaces reach this object through CModuleRegistration::GetActive to
    // record their undo steps and pinned code.
    CModuleRegistration registration(name);
    if (!Register(handle, module, reason))
    {
        Context::LogWarn("Module %s failed to register: %s", name, reason.c_str());
        // Undo takes out what the module added. If the module created function values, its code is
        // pinned and must stay mapped.
        registration.Undo();
        if (registration.IsCodePinned())
            Context::LogWarn("Module %s stays mapped: values it created may still call it", name);
        else
            OS::UnloadObject(handle);
        return false;
    }
    // Only modules that registered without failure are kept, and the destructor unregisters them
    // in this order.
    m_Modules.push_back(module);
    return true;
}

bool CNativeModules::Register(void* handle, tModule& module, std::string& reason)
{
    CModuleRegistration* registration = CModuleRegistration::GetActive();
    auto registerModule = reinterpret_cast<RegisterModuleProc>(OS::LoadFunction(handle, "RegisterModule"));
    // MODULE_NAME is read as a pointer to a string. A missing symbol, a null pointer and an empty
    // string all leave the module without a namespace of its own.
    const char* const* moduleName = static_cast<const char* const*>(OS::LoadFunction(handle, "MODULE_NAME"));
    if (moduleName && *moduleName && **moduleName)
    {
        ReflectedNamespace* global = m_pScripting->GetGlobal();
        const size_t before = global->GetNamespaces().size();
        module.m_pNamespace = global->AddNamespace(*moduleName);
        // As in SetInternalName, only a namespace this call created is removed on undo; a shared
        // existing one stays.
        if (global->GetNamespaces().size() != before)
        {
            ReflectedNamespace* created = module.m_pNamespace;
            registration->AddUndo([global, created] { global->RemoveNamespace(created); });
        }
    }
    CModuleInterface* moduleInterface = new CModuleInterface(m_pScripting, module.m_pNamespace);
    CNamespaceInterface* namespaceInterface =
        module.m_pNamespace ? new CNamespaceInterface(module.m_pNamespace) : nullptr;
    // Clearing the global error first means that any text read back after RegisterModule can only
    // be the module's own.
    SetError("%s", ""); // only what the module sets counts
    bool threw = false;
    try
    {
        module.m_pContext = registerModule(namespaceInterface, moduleInterface);
    }
    catch (const std::exception& exception)
    {
        threw = true;
        reason = std::string("it threw: ") + exception.what();
    }
    catch (...)
    {
        threw = true;
        reason = "it threw an exception";
    }
    // The failure flag is read before Release, since releasing may free the interface.
    const bool setError = moduleInterface->HasFailed();
    if (namespaceInterface)
        namespaceInterface->Release();
    moduleInterface->Release();
    if (threw)
        return false;
    // A module's own error text takes precedence over a duplicate-entry failure in the reported
    // reason.
    if (setError)
        reason = g_szError;
    else if (registration->HasFailed())
        reason = "it registered an entry twice";
    // An explicit SetError or a conflict recorded by the registration fails the module even when
    // RegisterModule returned normally.
    return !setError && !registration->HasFailed();
}

} // namespace Tarnwell3D
