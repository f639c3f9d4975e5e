// The console commands that drive resources: "start", "stop", "stopall", "restart" and "refresh".
// Each is a native (console-only) handler holding the resource manager, which outlives it; the
// replies go to the command registry's current logger. Main thread only.
#pragma once

#include "Scripting/CommandHandler.h"

namespace Tarnwell3D
{

class CResourceMgr;

class CResourceCommandHandler : public CCommandHandler
{
public:
    explicit CResourceCommandHandler(CResourceMgr* pMgr) : m_pMgr(pMgr) {}

protected:
    // The resource the parameters name, or null after replying why there is none.
    CResource* FindNamedResource(const char* pszParameters);
    void Reply(bool bSucceeded, const char* pszFormat, const char* pszName);
    // Every engine collects garbage, as after each command that ran scripts.
    void Finish();

    CResourceMgr* m_pMgr;
};

class CStartResourceCommandHandler : public CResourceCommandHandler
{
public:
    using CResourceCommandHandler::CResourceCommandHandler;
    void Execute(const char* pszCommand, const char* pszParameters, CBaseObject* pClient) override;
};

class CStopResourceCommandHandler : public CResourceCommandHandler
{
public:
    using CResourceCommandHandler::CResourceCommandHandler;
    void Execute(const char* pszCommand, const char* pszParameters, CBaseObject* pClient) override;
};

class CStopAllResourcesCommandHandler : public CResourceCommandHandler
{
public:
    using CResourceCommandHandler::CResourceCommandHandler;
    void Execute(const char* pszCommand, const char* pszParameters, CBaseObject* pClient) override;
};

class CRestartResourceCommandHandler : public CResourceCommandHandler
{
public:
    using CResourceCommandHandler::CResourceCommandHandler;
    void Execute(const char* pszCommand, const char* pszParameters, CBaseObject* pClient) override;
};

class CRefreshResourcesCommandHandler : public CResourceCommandHandler
{
public:
    using CResourceCommandHandler::CResourceCommandHandler;
    void Execute(const char* pszCommand, const char* pszParameters, CBaseObject* pClient) override;
};

// Installs the five commands in the manager's command registry.
void AddResourceCommands(CResourceMgr* pMgr);

} // namespace Tarnwell3D
