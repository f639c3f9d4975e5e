// What a resource's script may reach of the standard libraries: no process, file-system or
// environment access (no system, remove, rename, getenv, dofile, loadfile or file class).
#include "SquirrelScripting/SqSandbox.h"

namespace Tarnwell3D
{

namespace
{

// clang-format off
const char* const kSandboxEntries[] = {
    "seterrorhandler", "setdebughook", "enabledebuginfo", "getstackinfos", "getroottable", "setroottable",
    "getconsttable", "setconsttable", "assert", "print", "error", "compilestring", "newthread", "suspend",
    "array", "type", "callee", "dummy", "collectgarbage", "resurrectunreachable", "_versionnumber_",
    "_version_", "_charsize_", "_intsize_", "_floatsize_", "blob", "casti2f", "castf2i", "swap2", "swap4",
    "swapfloat", "sqrt", "sin", "cos", "asin", "acos", "log", "log10", "tan", "atan", "atan2", "pow",
    "floor", "ceil", "exp", "srand", "rand", "fabs", "abs", "RAND_MAX", "PI", "clock", "time", "date",
    "regexp", "format", "strip", "lstrip", "rstrip", "split", "escape", "startswith", "endswith", "stdout",
    "stdin", "stderr",
};
// clang-format on

} // namespace

void FillSandbox(HSQUIRRELVM vm)
{
    sq_pushroottable(vm);
    for (const char* name : kSandboxEntries)
    {
        sq_pushstring(vm, name, -1);
        if (SQ_FAILED(sq_rawget(vm, -2)))
        {
            sq_reseterror(vm); // a library entry this build lacks: the sandbox goes without it
            continue;
        }
        sq_pushstring(vm, name, -1);
        sq_push(vm, -2);
        sq_newslot(vm, -5, SQFalse);
        sq_pop(vm, 1);
    }
    sq_pop(vm, 1);
}

} // namespace Tarnwell3D
