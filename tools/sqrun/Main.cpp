// sqrun: runs one Squirrel script file with the standard library registered. `print` output goes
// to stdout; compile and runtime errors go to stderr with file, line and call stack, and the exit
// status is 1. Usage: sqrun script.nut [arguments passed to the script as vargv]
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
    va_list args;
    va_start(args, fmt);
    vfprintf(stderr, fmt, args);
    va_end(args);
}

void ReportCompileError(HSQUIRRELVM, const SQChar* desc, const SQChar* source, SQInteger line, SQInteger column)
{
    fprintf(stderr, "%s:%lld:%lld: error: %s\n", source, (long long)line, (long long)column, desc);
}

SQInteger ReportRuntimeError(HSQUIRRELVM v)
{
    const SQChar* message = "unknown error";
    if (sq_gettop(v) >= 2 && SQ_SUCCEEDED(sq_tostring(v, 2)))
    {
        sq_getstring(v, -1, &message);
    }
    SQStackInfos si;
    if (SQ_SUCCEEDED(sq_stackinfos(v, 1, &si)))
        fprintf(stderr, "%s:%lld: error: %s\n", si.source, (long long)si.line, message);
    else
        fprintf(stderr, "error: %s\n", message);
    for (SQInteger level = 1; SQ_SUCCEEDED(sq_stackinfos(v, level, &si)); ++level)
        fprintf(stderr, "  at %s() %s line %lld\n", si.funcname, si.source, (long long)si.line);
    return 0;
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
    sq_setcompilererrorhandler(v, ReportCompileError);
    sq_newclosure(v, ReportRuntimeError, 0);
    sq_seterrorhandler(v);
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
