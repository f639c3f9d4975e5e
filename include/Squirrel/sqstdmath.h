// Public C API of the standard math library: the C runtime's maths functions, rand/srand and the
// constants PI and RAND_MAX for scripts. Only the thread that owns the VM may call it.
#ifndef SQUIRREL_SQSTDMATH_H
#define SQUIRREL_SQSTDMATH_H

#include "Squirrel/squirrel.h"

#ifdef __cplusplus
extern "C"
{
#endif

    // Registers the math functions and constants in the table on top of the stack (left there).
    SQUIRREL_API SQRESULT sqstd_register_mathlib(HSQUIRRELVM v);

#ifdef __cplusplus
}
#endif

#endif
