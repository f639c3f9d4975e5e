// The fixed list of standard functions and values every resource's root table starts with,
// copied from the VM's own root table. Main thread only.
#pragma once

#include "Squirrel/squirrel.h"

namespace Tarnwell3D
{

// Copies the sandbox entries of the VM's root table into the table on top of `vm`'s stack.
void FillSandbox(HSQUIRRELVM vm);

} // namespace Tarnwell3D
