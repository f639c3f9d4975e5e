// CCommandHandlers: the command registry. It maps names (without regard to case) to handlers,
// splits command lines, checks whether the caller may run a handler and falls back to one
// unhandled-command handler. Replies go to the current logger, which a caller such as the remote
// console can replace for one command. One per resource manager, which owns it; main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Engine/Logger.h"
#include "Scripting/CommandHandler.h"

namespace Tarnwell3D
{

class CResourceMgr;
class CScripting;
class CFileSystem;

class CCommandHandlers
{
public:
    // Longest parameter text a handler receives; longer lines are refused.
    static constexpr size_t kMaxParameters = 255;
    // Longest command line that ConsoleCommand accepts, the leading "/" included.
    static constexpr size_t kMaxLine = 255;

    // The manager is borrowed and outlives the registry.
    explicit CCommandHandlers(CResourceMgr* pMgr);
    ~CCommandHandlers();
    CCommandHandlers(const CCommandHandlers&) = delete;
    CCommandHandlers& operator=(const CCommandHandlers&) = delete;

    // Installs a native handler under the name and takes ownership of it; when the name is taken
    // nothing is installed (the handler is deleted) and false is returned.
    bool AddCommandHandler(CCommandHandler* pHandler, const char* pszName);
    bool AddCommandHandler(CCallableCommandHandler::tCallable Callable, const char* pszName);
    // Installs a handler a resource added (owned). When the name is taken, a handler of the same
    // resource is replaced when bReplace is set; otherwise nothing changes (the handler is deleted)
    // and false is returned.
    bool AddResourceHandler(CCommandHandler* pHandler, const char* pszName, bool bReplace);
    // Installs the fallback for unknown commands (owned; replaces an earlier one).
    void AddUnhandledCmdProc(CCommandHandler* pHandler);
    void AddUnhandledCmdProc(CCallableCommandHandler::tCallable Callable);

    // Removes the handler of that name when it belongs to pResource (null: a native handler).
    bool RemoveCommandHandler(const char* pszName, CResource* pResource);
    // Removes every handler that pResource added; returns how many.
    size_t RemoveHandlers(CResource* pResource);
    // Removes every handler, native ones included, and the fallback.
    void RemoveHandlers();
    void ClearCmds() { RemoveHandlers(); }
    bool HasCommandHandler(const char* pszName) const;
    // The handler of that name, or null; shared so that a caller may keep it across a removal.
    std::shared_ptr<CCommandHandler> GetCommandHandler(const char* pszName) const;

    // Runs the named command. False when there is no handler or it is console-only and the caller
    // is not trusted; the parameters reach the handler cut to 255 bytes, without trailing line ends.
    bool Trigger(const char* pszCommand, const char* pszParameters, CBaseObject* pClient, bool bTrusted);
    // Runs a command line without the leading "/": the command runs up to the first space or line
    // end. Unknown commands go to the fallback (when the caller may run it); true when one ran.
    bool ConsoleCommandOnly(const char* pszLine, CBaseObject* pClient, bool bTrusted);
    // Runs a line as typed by a user: "/command parameters" as ConsoleCommandOnly, anything else as
    // chat through "say". Empty lines and lines over 255 bytes are refused.
    bool ConsoleCommand(const char* pszLine, CBaseObject* pClient, bool bTrusted);

    // When set, script handlers receive the calling client as a third argument.
    void SetPassClient(bool bPassClient) { m_bPassClient = bPassClient; }
    bool GetPassClient() const { return m_bPassClient; }

    // Command replies go to the top logger; the base logs to the console and the log file. The
    // logger is borrowed until it is popped.
    void PushLogger(Logger* pLogger) { m_Loggers.push_back(pLogger); }
    void PopLogger();
    Logger* GetLogger() { return m_Loggers.empty() ? &m_DefaultLogger : m_Loggers.back(); }

    CResourceMgr* GetResourceMgr() const { return m_pMgr; }
    // Registers addCommandHandler, removeCommandHandler, hasCommandHandler and consoleCommand.
    void RegisterFunctions(CScripting* pScripting);
    // Writes "Commands.xml" of the documentation dump (RegistryDumps.cpp); false when it could not
    // be written.
    bool DebugDump(CFileSystem* pFileSystem) const;

private:
    // The fallback, when there is one and the caller may run it.
    void RunUnhandled(const char* pszCommand, const char* pszParameters, CBaseObject* pClient, bool bTrusted);

    CResourceMgr* m_pMgr;
    std::unordered_map<uint32_t, std::shared_ptr<CCommandHandler>> m_Handlers;
    std::shared_ptr<CCommandHandler> m_pUnhandled;
    bool m_bPassClient = false;
    Logger m_DefaultLogger;
    std::vector<Logger*> m_Loggers;
};

} // namespace Tarnwell3D
