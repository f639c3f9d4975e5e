// sqrun: runs one Squirrel script file with the standard library registered. `print` output goes
// to stdout; errors are reported the way the stock `sq` shell reports them, so the outputs of the
// two can be compared line for line: a compile error prints "Error [message]" on stdout and the
// position on stderr, a runtime error prints "AN ERROR HAS OCCURRED [message]" and the call stack
// on stderr. Exit status: 0 on success, 1 after an error, 2 on bad usage.
// Usage: sqrun script.nut [arguments passed to the script as vargv]
#include "Squirrel/squirrel.h"
#include "Squirrel/sqstdaux.h"
#include "Squirrel/sqstdblob.h"
#include "Squirrel/sqstdio.h"
#include "Squirrel/sqstdmath.h"
#include "Squirrel/sqstdstring.h"
#include "Squirrel/sqstdsystem.h"

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace
{
void PrintToStdout(HSQUIRRELVM, const SQChar* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    vfprintf(stdout, fmt, args);
    va_end(args);
}

void PrintToStderr(HSQUIRRELVM, const SQChar* fmt, ...)
{
    fflush(stdout); // keeps the two streams in order when both go to one terminal
    va_list args;
    va_start(args, fmt);
    vfprintf(stderr, fmt, args);
    va_end(args);
}

void PrintLastError(HSQUIRRELVM v)
{
    const SQChar* message = "unknown";
    sq_getlasterror(v);
    if (sq_gettype(v, -1) == OT_STRING)
        sq_getstring(v, -1, &message);
    printf("Error [%s]\n", message);
    sq_pop(v, 1);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        fprintf(stderr, "usage: sqrun script.nut [arguments]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in)
    {
        fprintf(stderr, "sqrun: cannot open '%s'\n", argv[1]);
        return 1;
    }
    std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    HSQUIRRELVM v = sq_open(1024);
    sq_setprintfunc(v, PrintToStdout, PrintToStderr);
    sqstd_seterrorhandlers(v);
    sq_pushroottable(v);
    sqstd_register_bloblib(v);
    sqstd_register_iolib(v);
    sqstd_register_mathlib(v);
    sqstd_register_stringlib(v);
    sqstd_register_systemlib(v);
    sq_pop(v, 1);

    int status = 0;
    if (SQ_FAILED(sq_compilebuffer(v, source.data(), SQInteger(source.size()), argv[1], SQTrue)))
    {
        PrintLastError(v);
        status = 1;
    }
    else
    {
        sq_pushroottable(v);
        for (int i = 2; i < argc; ++i)
            sq_pushstring(v, argv[i], -1);
        if (SQ_FAILED(sq_call(v, argc - 1, SQFalse, SQTrue)))
            status = 1;
        sq_pop(v, 1);
    }
    fflush(stdout);
    sq_close(v);
    return status;
}
