// Public C API of the standard blob library: the `blob` class (a growable byte buffer with a
// read/write position) and the byte-order helpers. Calls follow the VM's threading rule: only the
// thread that owns the VM may call them.
#ifndef SQUIRREL_SQSTDBLOB_H
#define SQUIRREL_SQSTDBLOB_H

#include "Squirrel/squirrel.h"

#ifdef __cplusplus
extern "C"
{
#endif

    // Creates a blob of size zero-filled bytes and pushes it. Returns its payload, valid until the
    // blob is resized or collected, or NULL (nothing pushed) when the blob library is not registered
    // or size is negative or too large.
    SQUIRREL_API SQUserPointer sqstd_createblob(HSQUIRRELVM v, SQInteger size);

    // Points *ptr at the payload of the blob at idx. Fails (and sets the VM's error) when the value
    // there is not a blob.
    SQUIRREL_API SQRESULT sqstd_getblob(HSQUIRRELVM v, SQInteger idx, SQUserPointer* ptr);

    // The size in bytes of the blob at idx, or -1 when the value there is not a blob.
    SQUIRREL_API SQInteger sqstd_getblobsize(HSQUIRRELVM v, SQInteger idx);

    // Registers the blob class and castf2i, casti2f, swap2, swap4, swapfloat in the table on top of
    // the stack (left there). The io library needs it registered first.
    SQUIRREL_API SQRESULT sqstd_register_bloblib(HSQUIRRELVM v);

#ifdef __cplusplus
}
#endif

#endif
