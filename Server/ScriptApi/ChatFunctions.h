// The chat functions scripts call: message, messageClient and messageAllExcept, each sending
// PACKET_CHAT through the server. Registered once while the server is built; main thread only.
#pragma once

class CBaseServer;

namespace Tarnwell3D
{
class ReflectedNamespace;
} // namespace Tarnwell3D

// The server is the natives' user pointer and outlives the facade's use of them.
void RegisterChatFunctions(Tarnwell3D::ReflectedNamespace* pGlobal, CBaseServer* pServer);
