// CCommandHandler: one named command of the command registry, native or added by a script, and
// CCallableCommandHandler, a native handler made from a function object. The registry owns its
// handlers (shared, so a handler that removes itself while it runs lives until it returns).
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace Tarnwell3D
{

class CBaseObject;
class CResource;

class CCommandHandler
{
public:
    // A native handler: console-only, so it runs for trusted callers alone.
    CCommandHandler() = default;
    virtual ~CCommandHandler() = default;
    CCommandHandler(const CCommandHandler&) = delete;
    CCommandHandler& operator=(const CCommandHandler&) = delete;

    // parameters may be null; client is null for the console and for scripts.
    virtual void Execute(const char* pszCommand, const char* pszParameters, CBaseObject* pClient) = 0;

    bool IsConsoleOnly() const { return m_bConsoleOnly; }
    // The resource that added the handler; null for native handlers.
    CResource* GetResource() const { return m_pResource; }
    const std::string& GetName() const { return m_Name; }
    uint32_t GetKey() const { return m_Key; }
    // Called by the registry when it installs the handler.
    void SetName(const char* pszName, uint32_t Key);

protected:
    // A script's handler: any caller may run it.
    explicit CCommandHandler(CResource* pResource) : m_pResource(pResource), m_bConsoleOnly(false) {}

private:
    CResource* m_pResource = nullptr; // the resource removes its handlers before it goes
    bool m_bConsoleOnly = true;
    std::string m_Name;
    uint32_t m_Key = 0;
};

class CCallableCommandHandler : public CCommandHandler
{
public:
    using tCallable = std::function<void(const char* pszCommand, const char* pszParameters, CBaseObject* pClient)>;

    explicit CCallableCommandHandler(tCallable Callable) : m_Callable(std::move(Callable)) {}
    void Execute(const char* pszCommand, const char* pszParameters, CBaseObject* pClient) override
    {
        m_Callable(pszCommand, pszParameters, pClient);
    }

private:
    tCallable m_Callable;
};

} // namespace Tarnwell3D
