// The globals every JavaScript environment gets besides the published reflection tree:
// `console` (log, info, warn, error, assert) and `collectGarbage`. Main thread only.
#pragma once

#include <jsapi.h>

namespace Tarnwell3D
{

// Defines `console` and `collectGarbage` on the global; false with an exception pending.
bool DefineConsole(JSContext* cx, JS::HandleObject global);

} // namespace Tarnwell3D
