// CModuleRegistration: what one native module did while its RegisterModule ran, so that a module
// that fails can be taken out again before anything of it is published: the entries it added to
// the reflection tree (undone in reverse order) and whether it created callbacks that may outlive
// the registration. The loader makes one on its stack around each RegisterModule; the interface
// wrappers reach it through GetActive(). Main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Tarnwell3D
{

class CModuleRegistration
{
public:
    // Becomes the active registration until destroyed.
    explicit CModuleRegistration(const char* moduleName);
    ~CModuleRegistration();
    CModuleRegistration(const CModuleRegistration&) = delete;
    CModuleRegistration& operator=(const CModuleRegistration&) = delete;

    // The registration running now, or null outside RegisterModule.
    static CModuleRegistration* GetActive();

    const char* GetModuleName() const { return m_ModuleName.c_str(); }
    void MarkFailed() { m_bFailed = true; }
    bool HasFailed() const { return m_bFailed; }

    // How to take one added entry out again.
    void AddUndo(std::function<void()> undo) { m_Undo.push_back(std::move(undo)); }
    // Takes out every recorded entry, newest first.
    void Undo();

    // A callback of the module now lives beyond the tree (a function value, an object destructor):
    // the module's code must then stay loaded even when it fails.
    void PinCode() { m_bCodePinned = true; }
    bool IsCodePinned() const { return m_bCodePinned; }

private:
    std::string m_ModuleName;
    std::vector<std::function<void()>> m_Undo;
    bool m_bFailed = false;
    bool m_bCodePinned = false;
    CModuleRegistration* m_pPrevious;
};

// Logs a module's misuse of the interface as a warning naming the registering module ("a module"
// outside registration); during registration it also makes the module fail.
void ReportModuleConflict(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace Tarnwell3D
