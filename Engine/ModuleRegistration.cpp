// Recording and undoing what a registering module added.
#include "Engine/ModuleRegistration.h"

#include <cstdarg>
#include <cstdio>

#include "Engine/Context.h"

namespace Tarnwell3D
{

// Top of a stack of registrations linked through m_pPrevious: each constructor pushes and each
// destructor pops, so nested registrations must end in reverse order.
static CModuleRegistration* g_pActiveRegistration = nullptr;

CModuleRegistration::CModuleRegistration(const char* moduleName)
    : m_ModuleName(moduleName ? moduleName : ""), m_pPrevious(g_pActiveRegistration)
{
    g_pActiveRegistration = this;
}

CModuleRegistration::~CModuleRegistration()
{
    g_pActiveRegistration = m_pPrevious;
}

CModuleRegistration* CModuleRegistration::GetActive()
{
    return g_pActiveRegistration;
}

void CModuleRegistration::Undo()
{
    while (!m_Undo.empty())
    {
        // Each entry leaves the list before it runs, so none runs twice.
        std::function<void()> undo = std::move(m_Undo.back());
        m_Undo.pop_back();
        undo();
    }
}

void ReportModuleConflict(const char* format, ...)
{
    char message[4096];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(message, sizeof(message), format, arguments);
    va_end(arguments);
    CModuleRegistration* registration = CModuleRegistration::GetActive();
    // Outside registration only the warning is logged, as there is no registration to mark failed.
    if (registration)
    {
        registration->MarkFailed();
        Context::LogWarn("Module %s: %s", registration->GetModuleName(), message);
    }
    else
        Context::LogWarn("A module: %s", message);
}

} // namespace Tarnwell3D
