// The script namespace "server": everything scripts read and change of the running server, its
// configuration and its ban list, registered once when the game server is built. Main thread only.
#pragma once

class CGTAServer;

namespace Tarnwell3D
{
class ReflectedNamespace;
}

// The server is borrowed and outlives the namespace's use.
void RegisterServerNamespace(Tarnwell3D::ReflectedNamespace* pServerNamespace, CGTAServer& Server);
