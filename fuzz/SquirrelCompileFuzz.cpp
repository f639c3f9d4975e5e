// Feeds arbitrary bytes to the Squirrel compiler. Scripts that compile are run with the root table
// as `this` under an instruction budget, so loops end; errors are expected, crashes and leaks not.
#include "Squirrel/squirrel.h"

#include <cstddef>
#include <cstdint>

namespace
{
void IgnorePrint(HSQUIRRELVM, const SQChar*, ...) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    HSQUIRRELVM v = sq_open(1024);
    sq_setprintfunc(v, IgnorePrint, IgnorePrint);
    sq_setinstructionbudget(v, 200000);
    if (SQ_SUCCEEDED(sq_compilebuffer(v, reinterpret_cast<const SQChar*>(data), SQInteger(size), "fuzz", SQFalse)))
    {
        sq_pushroottable(v);
        sq_call(v, 1, SQFalse, SQFalse);
        sq_pop(v, 1);
        sq_collectgarbage(v);
    }
    sq_close(v);
    return 0;
}
