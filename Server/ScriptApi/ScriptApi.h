// The whole script interface of the game server, assembled in one place: chat, HTTP, the ban
// commands, the element and client classes, the namespace "gta" with the world, and "server".
// Called once by the composition root, after the server is built and before anything starts.
#pragma once

class CGTAServer;

// The server is the natives' user pointer (or owns the objects that are) and outlives the facade's
// use of them.
void RegisterScriptApi(CGTAServer& Server);
