// The server's own native commands: "say" (chat as the caller), "quit" and "exit" (stop the
// server), and the handler of commands nobody knows. The server installs them in its command
// registry at construction and outlives them; main thread only.
#pragma once

#include "Scripting/CommandHandler.h"

class CBaseServer;

namespace Tarnwell3D
{
class CCommandHandlers;
}

class CSayCommandHandler : public Tarnwell3D::CCommandHandler
{
public:
    explicit CSayCommandHandler(CBaseServer* pServer) : m_pServer(pServer) {}
    // Chats the parameters as the calling client; without a client nothing happens.
    void Execute(const char* pszCommand, const char* pszParameters, Tarnwell3D::CBaseObject* pClient) override;

private:
    CBaseServer* m_pServer;
};

class CExitCommandHandler : public Tarnwell3D::CCommandHandler
{
public:
    explicit CExitCommandHandler(CBaseServer* pServer) : m_pServer(pServer) {}
    void Execute(const char* pszCommand, const char* pszParameters, Tarnwell3D::CBaseObject* pClient) override;

private:
    CBaseServer* m_pServer;
};

class CUnhandledCommandHandler2 : public Tarnwell3D::CCommandHandler
{
public:
    explicit CUnhandledCommandHandler2(Tarnwell3D::CCommandHandlers* pCommands) : m_pCommands(pCommands) {}
    // Tells the console (or whoever captures command replies) that the command is unknown; a
    // player's unknown command gets no answer.
    void Execute(const char* pszCommand, const char* pszParameters, Tarnwell3D::CBaseObject* pClient) override;

private:
    Tarnwell3D::CCommandHandlers* m_pCommands;
};
