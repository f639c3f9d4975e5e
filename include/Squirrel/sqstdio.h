// Public C API of the standard io library: the `file` class, the stdin/stdout/stderr file objects,
// and loading scripts from files (loadfile, dofile, writeclosuretofile). Everything here touches
// the host's file system; an embedder that runs untrusted scripts deletes `file`, `loadfile`,
// `dofile` and `writeclosuretofile` after registration. Only the VM's owning thread may call it.
#ifndef SQUIRREL_SQSTDIO_H
#define SQUIRREL_SQSTDIO_H

#include "Squirrel/squirrel.h"

#ifdef __cplusplus
extern "C"
{
#endif

    typedef void* SQFILE; // a C stdio FILE*

    // Pushes a file object on file; when owns is true the object closes it when collected or closed.
    // Fails when the io library is not registered.
    SQUIRREL_API SQRESULT sqstd_createfile(HSQUIRRELVM v, SQFILE file, SQBool owns);

    // Reads the stdio stream of the file object at idx into *file (NULL once closed).
    SQUIRREL_API SQRESULT sqstd_getfile(HSQUIRRELVM v, SQInteger idx, SQFILE* file);

    // Compiles the script in filename (a UTF-8 byte-order mark is skipped) and pushes the closure.
    // printerror: report a compile error through the compiler error handler.
    SQUIRREL_API SQRESULT sqstd_loadfile(HSQUIRRELVM v, const SQChar* filename, SQBool printerror);

    // Loads filename and calls it with the value on top of the stack as `this` (left in place);
    // retval: push the script's return value.
    SQUIRREL_API SQRESULT sqstd_dofile(HSQUIRRELVM v, const SQChar* filename, SQBool retval, SQBool printerror);

    // Serializes the closure on top of the stack into filename.
    SQUIRREL_API SQRESULT sqstd_writeclosuretofile(HSQUIRRELVM v, const SQChar* filename);

    // Registers the file class, the std streams and the script-loading functions in the table on top
    // of the stack. Needs the blob library registered first (readblob returns blobs).
    SQUIRREL_API SQRESULT sqstd_register_iolib(HSQUIRRELVM v);

    // Registers only stdout, stdin and stderr in the table on top of the stack, as streams of a
    // class that nothing can construct or clone, so scripts that reach the class through
    // getclass() cannot open files with it. For embedders that give scripts no file access.
    // Needs the blob library registered first.
    SQUIRREL_API SQRESULT sqstd_register_stdstreams(HSQUIRRELVM v);

#ifdef __cplusplus
}
#endif

#endif
