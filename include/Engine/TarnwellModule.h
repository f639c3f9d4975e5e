// What a native module exports and a small owning pointer for the interfaces it receives. A module
// defines RegisterModule (and optionally UnregisterModule and MODULE_NAME) with these declarations;
// the server loads it at start-up, calls RegisterModule once and UnregisterModule at shutdown.
// Main thread only.
#pragma once

#include "Engine/TarnwellInterfaces.h"

// Exported even when a module hides its other symbols (-fvisibility=hidden).
#define TARNWELL_MODULE_EXPORT __attribute__((visibility("default")))

extern "C"
{
    // The module's namespace under the global one (created by the server), or absent.
    TARNWELL_MODULE_EXPORT extern const char* MODULE_NAME;
    // `moduleNamespace` is the namespace named by MODULE_NAME (null without it) and `module` the
    // server's interface; both are borrowed for the call (AddRef to keep them). A module that cannot
    // register calls module->SetError and is then unloaded. The result is handed to UnregisterModule.
    TARNWELL_MODULE_EXPORT void* RegisterModule(Tarnwell3D::IReflectedNamespace* moduleNamespace,
                                                Tarnwell3D::IModuleInterface* module);
    TARNWELL_MODULE_EXPORT void UnregisterModule(void* context);
}

namespace Tarnwell3D
{

// Owns one reference to an interface and releases it when it goes out of scope.
template <typename T> class TarnwellPtr
{
public:
    TarnwellPtr() = default;
    TarnwellPtr(const TarnwellPtr&) = delete;
    TarnwellPtr& operator=(const TarnwellPtr&) = delete;
    ~TarnwellPtr() { Reset(); }

    // For the out parameter of an operation: drops what is held and gives the slot.
    T** operator&()
    {
        Reset();
        return &m_pInterface;
    }
    // For CreateInstance and GetInterface, whose out parameter is untyped.
    void** AsOut() { return reinterpret_cast<void**>(&*this); }

    T* Get() const { return m_pInterface; }
    T* operator->() const { return m_pInterface; }
    explicit operator bool() const { return m_pInterface != nullptr; }

    void Reset()
    {
        if (m_pInterface)
            m_pInterface->Release();
        m_pInterface = nullptr;
    }

private:
    T* m_pInterface = nullptr;
};

} // namespace Tarnwell3D
