// The composition root: builds the pieces of one game server (the transport, the three script
// engines, the server with its services) and wires them together. The entry, the tests and the
// benchmarks build their servers only through here, so every one is assembled the same way.
// Main thread only.
#pragma once

#include <memory>

#include "Server/App/GTAServer.h"

class CNetSystem;

// A game server on the given transport (owned by the server from here on), or on a new ENet
// transport when none is given. The context is borrowed and must outlive the server.
std::unique_ptr<CGTAServer> ComposeServer(Tarnwell3D::Context* pContext, CNetSystem* pTransport = nullptr);

// Installs the Lua, JavaScript and Squirrel engines into a server's scripting facade, routes a
// script's os.exit to the server's orderly stop and registers the script interface. For servers
// built without ComposeServer (a test's subclass of CGTAServer).
void InstallScripting(CGTAServer& Server);
