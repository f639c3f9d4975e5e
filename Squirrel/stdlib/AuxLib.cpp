// The aux library: default compiler and runtime error handlers and the call-stack dump, all
// printed through the VM's error function.
#include "Squirrel/sqstdaux.h"

namespace
{
SQPRINTFUNCTION GetErrorPrinter(HSQUIRRELVM v)
{
    SQPRINTFUNCTION print = sq_geterrorfunc(v);
    return print ? print : sq_getprintfunc(v);
}

// Prints the value on top of the stack after "[name] ".
void PrintLocal(HSQUIRRELVM v, SQPRINTFUNCTION print, const char* name)
{
    const char* text = nullptr;
    SQInteger integer = 0;
    SQFloat real = 0;
    SQBool flag = SQFalse;
    // The value stays on the stack while it is printed; the caller pops it after each call.
    switch (sq_gettype(v, -1))
    {
    case OT_NULL:
        print(v, "[%s] NULL\n", name);
        break;
    case OT_INTEGER:
        sq_getinteger(v, -1, &integer);
        // The cast matches %lld whatever width SQInteger has.
        print(v, "[%s] %lld\n", name, static_cast<long long>(integer));
        break;
    case OT_FLOAT:
        sq_getfloat(v, -1, &real);
        print(v, "[%s] %.14g\n", name, double(real));
        break;
    case OT_BOOL:
        sq_getbool(v, -1, &flag);
        print(v, "[%s] %s\n", name, flag ? "true" : "false");
        break;
    case OT_STRING:
        sq_getstring(v, -1, &text);
        // %s stops at the first zero byte, so a string holding one is shown only up to it.
        print(v, "[%s] \"%s\"\n", name, text);
        break;
    case OT_TABLE:
        print(v, "[%s] TABLE\n", name);
        break;
    case OT_ARRAY:
        print(v, "[%s] ARRAY\n", name);
        break;
    case OT_CLOSURE:
        print(v, "[%s] CLOSURE\n", name);
        break;
    case OT_NATIVECLOSURE:
        print(v, "[%s] NATIVECLOSURE\n", name);
        break;
    case OT_GENERATOR:
        print(v, "[%s] GENERATOR\n", name);
        break;
    case OT_USERDATA:
        print(v, "[%s] USERDATA\n", name);
        break;
    case OT_USERPOINTER:
        print(v, "[%s] USERPOINTER\n", name);
        break;
    case OT_THREAD:
        print(v, "[%s] THREAD\n", name);
        break;
    case OT_CLASS:
        print(v, "[%s] CLASS\n", name);
        break;
    case OT_INSTANCE:
        print(v, "[%s] INSTANCE\n", name);
        break;
    case OT_WEAKREF:
        print(v, "[%s] WEAKREF\n", name);
        break;
    // Any type not listed above prints as a question mark instead of failing.
    default:
        print(v, "[%s] ?\n", name);
        break;
    }
}

// Installed as the VM's runtime error handler; the error object is read from stack index 2, and
// returning 0 gives the handler no result.
SQInteger PrintRuntimeError(HSQUIRRELVM v)
{
    SQPRINTFUNCTION print = GetErrorPrinter(v);
    if (!print)
        return 0;
    const char* message = nullptr;
    // Only a string error is shown as text; an integer, table, instance or any other error object
    // prints as unknown.
    if (sq_gettop(v) >= 2 && sq_gettype(v, 2) == OT_STRING && SQ_SUCCEEDED(sq_getstring(v, 2, &message)))
        print(v, "\nAN ERROR HAS OCCURRED [%s]\n", message);
    else
        print(v, "\nAN ERROR HAS OCCURRED [unknown]\n");
    // The call stack and locals follow the message, through the same printer.
    sqstd_printcallstack(v);
    return 0;
}

// Installed as the compiler error handler, so a syntax error prints one line, for example
// "main.nut line = (3) column = (7) : error ...".
void PrintCompilerError(HSQUIRRELVM v, const SQChar* description, const SQChar* source, SQInteger line,
                        SQInteger column)
{
    if (SQPRINTFUNCTION print = GetErrorPrinter(v))
        print(v, "%s line = (%lld) column = (%lld) : error %s\n", source, static_cast<long long>(line),
              static_cast<long long>(column), description);
}
} // namespace

void sqstd_printcallstack(HSQUIRRELVM v)
{
    SQPRINTFUNCTION print = GetErrorPrinter(v);
    if (!print)
        return;
    print(v, "\nCALLSTACK\n");
    SQStackInfos info;
    SQInteger level = 1; // level 0 is the native that asked for the dump
    // Walks outward until sq_stackinfos fails; level ends one past the outermost frame, which
    // bounds the locals loop below.
    for (; SQ_SUCCEEDED(sq_stackinfos(v, level, &info)); ++level)
        print(v, "*FUNCTION [%s()] %s line [%lld]\n", info.funcname ? info.funcname : "unknown",
              info.source ? info.source : "unknown", static_cast<long long>(info.line));
    print(v, "\nLOCALS\n");
    for (SQInteger each = 1; each < level; ++each)
    {
        // sq_getlocal pushes the local's value and returns its name, or null after the last local
        // of that frame.
        for (SQUnsignedInteger seq = 0;; ++seq)
        {
            const char* name = sq_getlocal(v, SQUnsignedInteger(each), seq);
            if (!name)
                break;
            PrintLocal(v, print, name);
            // Pops the value pushed by sq_getlocal, so the stack is balanced after each local.
            sq_pop(v, 1);
        }
    }
}

void sqstd_seterrorhandlers(HSQUIRRELVM v)
{
    sq_setcompilererrorhandler(v, PrintCompilerError);
    // sq_seterrorhandler takes the closure from the top of the stack, so it must be pushed first.
    sq_newclosure(v, PrintRuntimeError, 0);
    sq_seterrorhandler(v);
}
