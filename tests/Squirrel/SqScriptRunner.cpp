// Snippet runner shared by the language tests.
#include "SqScriptRunner.h"

#include "Squirrel/squirrel.h"

#include <cstdarg>
#include <cstdio>

namespace
{
// Print and error-print callback. It formats into a fixed 4096-byte buffer, where vsnprintf cuts
// off longer text, and appends the result to the tSqRunResult that RunSqSnippet set as the VM's
// foreign pointer.
void CapturePrint(HSQUIRRELVM v, const SQChar* fmt, ...)
{
    char buf[4096];
    va_list args;
    va_start(args, fmt);
    vsnprintf(buf, sizeof(buf), fmt, args);
    va_end(args);
    static_cast<tSqRunResult*>(sq_getforeignptr(v))->m_output += buf;
}

void CaptureCompileError(HSQUIRRELVM v, const SQChar* desc, const SQChar*, SQInteger line, SQInteger column)
{
    static_cast<tSqRunResult*>(sq_getforeignptr(v))->m_error =
        std::string(desc) + " (" + std::to_string(line) + ":" + std::to_string(column) + ")";
}
} // namespace

tSqRunResult RunSqSnippet(const std::string& code)
{
    tSqRunResult result;
    HSQUIRRELVM v = sq_open(1024);
    // The foreign pointer must be set before any compile or print so the callbacks can reach
    // result.
    sq_setforeignptr(v, &result);
    sq_setprintfunc(v, CapturePrint, CapturePrint);
    sq_setcompilererrorhandler(v, CaptureCompileError);
    // The final SQTrue makes the compiler report errors to CaptureCompileError; if the compile
    // fails, m_ok stays false and m_error holds that message.
    if (SQ_SUCCEEDED(sq_compilebuffer(v, code.data(), SQInteger(code.size()), "snippet", SQTrue)))
    {
        // The compiled closure stays on the stack; the root table pushed here becomes its this,
        // and the count of 1 passed to sq_call covers only that argument.
        sq_pushroottable(v);
        if (SQ_SUCCEEDED(sq_call(v, 1, SQFalse, SQFalse)))
        {
            result.m_ok = true;
        }
        else
        {
            sq_getlasterror(v);
            // sq_tostring also turns a non-string thrown value, such as `throw 5`, into text, so
            // m_error still reads "5".
            if (SQ_SUCCEEDED(sq_tostring(v, -1)))
            {
                const SQChar* msg = "";
                sq_getstring(v, -1, &msg);
                result.m_error = msg;
            }
        }
    }
    // Closing the VM also frees the values still pushed above, so no sq_pop is needed on any path.
    sq_close(v);
    return result;
}
