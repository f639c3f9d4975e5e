// The console commands an operator (at the console, over the remote console or from the web
// console) uses to watch and steer the server: "resmon" (the per-resource monitor table), "status"
// (the server's figures), "kick <id> [reason]" and "msg <id> <text>". All are console-only and
// reply through the command registry's current logger. Registered once by the server; main thread.
#pragma once

class CBaseServer;
class CServerMonitor;

namespace Tarnwell3D
{
class CCommandHandlers;
}

// Both are borrowed and outlive the registry's handlers.
void AddOperatorCommands(Tarnwell3D::CCommandHandlers* pCommands, CBaseServer* pServer, CServerMonitor* pMonitor);
