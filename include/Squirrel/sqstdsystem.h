// Public C API of the standard system library: clock, time, date, getenv, system, remove and
// rename for scripts. getenv, system, remove and rename reach the host; an embedder that runs
// untrusted scripts deletes them after registration. Only the VM's owning thread may call it.
#ifndef SQUIRREL_SQSTDSYSTEM_H
#define SQUIRREL_SQSTDSYSTEM_H

#include "Squirrel/squirrel.h"

#ifdef __cplusplus
extern "C"
{
#endif

    // Registers the system functions in the table on top of the stack (left there).
    SQUIRREL_API SQRESULT sqstd_register_systemlib(HSQUIRRELVM v);

#ifdef __cplusplus
}
#endif

#endif
