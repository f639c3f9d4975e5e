// The sandbox of a resource's Lua environment: what a fresh environment table receives.
// Main thread only.
#pragma once

#include <lua.hpp>

namespace Tarnwell3D
{

// Fills the table at `environment` with the copied standard functions and libraries, the
// binding's load and print, and the guarded io, os and debug functions.
void FillSandbox(lua_State* state, int environment);

} // namespace Tarnwell3D
