// The script functions (server.banIP, unbanIP, unbanAllIPs, isIPBanned) and the console commands
// ("ban", "unban") of the ban list. Registered by the server; main thread only.
#pragma once

class CBanList;

namespace Tarnwell3D
{
class CCommandHandlers;
class ReflectedNamespace;
} // namespace Tarnwell3D

// The list is borrowed and outlives both registrations.
void RegisterBanFunctions(Tarnwell3D::ReflectedNamespace* pServerNamespace, CBanList* pBans);
void AddBanCommands(Tarnwell3D::CCommandHandlers* pCommands, CBanList* pBans);
