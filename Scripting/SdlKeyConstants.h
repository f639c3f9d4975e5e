// The SDL 2 scan code and key code names that key binds are made with, as script constants.
// Called once by the key-bind registry while the facade is filled; main thread.
#pragma once

namespace Tarnwell3D
{

class CDefineHandlers;

// Every SDL_SCANCODE_* name from SDL_SCANCODE_UNKNOWN to SDL_SCANCODE_AUDIOFASTFORWARD,
// SDL_NUM_SCANCODES, then every SDLK_* name from SDLK_UNKNOWN to SDLK_SLEEP, with SDL 2's values.
void DefineSdlKeyConstants(CDefineHandlers& Defines);

} // namespace Tarnwell3D
