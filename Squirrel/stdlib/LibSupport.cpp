// Registering library natives, raising formatted errors and reading their arguments.
#include "Squirrel/stdlib/LibSupport.h"

#include <cstdarg>
#include <cstdio>

SQRESULT RegisterFunctions(HSQUIRRELVM v, const SQRegFunction* functions)
{
    // The top is saved so that a failed slot can drop the pushed name and closure and leave the
    // stack as it was.
    const SQInteger top = sq_gettop(v);
    for (const SQRegFunction* function = functions; function->name; ++function)
    {
        sq_pushstring(v, function->name, -1);
        sq_newclosure(v, function->f, 0);
        // A parameter check is installed only when the entry asks for one, with a non-zero count
        // or a type mask.
        if (function->nparamscheck != 0 || function->typemask)
            sq_setparamscheck(v, function->nparamscheck, function->typemask);
        sq_setnativeclosurename(v, -1, function->name);
        if (SQ_FAILED(sq_newslot(v, -3, SQFalse)))
        {
            sq_settop(v, top);
            return SQ_ERROR;
        }
    }
    return SQ_OK;
}

SQInteger ThrowFormattedError(HSQUIRRELVM v, const char* format, ...)
{
    char message[512];
    va_list arguments;
    va_start(arguments, format);
    // vsnprintf writes at most 511 bytes plus the terminator, so a long message is cut short,
    // never overrun.
    std::vsnprintf(message, sizeof(message), format, arguments);
    va_end(arguments);
    return sq_throwerror(v, message);
}

bool GetStringArgument(HSQUIRRELVM v, SQInteger idx, const char*& text, size_t& length)
{
    SQInteger size = 0;
    // The type test comes first, so a non-string argument fails instead of being passed to
    // sq_getstringandsize.
    if (sq_gettype(v, idx) != OT_STRING || SQ_FAILED(sq_getstringandsize(v, idx, &text, &size)))
        return false;
    length = size_t(size);
    return true;
}

bool GetOptionalInteger(HSQUIRRELVM v, SQInteger idx, SQInteger fallback, SQInteger& value)
{
    if (idx > sq_gettop(v))
    {
        value = fallback;
        return true;
    }
    const SQObjectType type = sq_gettype(v, idx);
    // A missing argument was handled above; a present argument of any other type, null included,
    // fails.
    return (type == OT_INTEGER || type == OT_FLOAT) && SQ_SUCCEEDED(sq_getinteger(v, idx, &value));
}
