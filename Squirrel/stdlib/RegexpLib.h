// The script `regexp` class over CSqRegex, registered by the string library. Internal to sqstdlib;
// called on the VM's thread.
#pragma once

#include "Squirrel/squirrel.h"

// Adds the regexp class to the table on top of the stack (left there).
SQRESULT RegisterRegexpClass(HSQUIRRELVM v);
