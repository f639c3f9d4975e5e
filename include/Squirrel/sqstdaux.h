// Public C API of the standard aux library: default compiler and runtime error handlers that
// report through the VM's error function, and a call-stack dump. Only the VM's owning thread may
// call it.
#ifndef SQUIRREL_SQSTDAUX_H
#define SQUIRREL_SQSTDAUX_H

#include "Squirrel/squirrel.h"

#ifdef __cplusplus
extern "C"
{
#endif

    // Installs handlers that print compile errors and runtime errors (with the call stack) through
    // the error function given to sq_setprintfunc.
    SQUIRREL_API void sqstd_seterrorhandlers(HSQUIRRELVM v);

    // Prints the call stack and each level's local variables through the VM's error function.
    // Leaves the stack as it was.
    SQUIRREL_API void sqstd_printcallstack(HSQUIRRELVM v);

#ifdef __cplusplus
}
#endif

#endif
