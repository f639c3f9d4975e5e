// The "reflection" script functions on the test classes.
#include "tests/LuaScripting/LuaFixture.h"

using namespace Tarnwell3D;

namespace
{

// Each script runs through CLuaScriptTest and must finish. Error cases catch the error with pcall
// and look for part of its message. reflection.tostring uses the class's handler, so Thing(3)
// gives 'Thing(3)'. A Function object made by createFunction has no ToString handler, and Thing
// has no clone handler. call passes its remaining arguments to the wrapped Lua function: 2 + 3
// gives 5.
const CLuaScriptCase kReflectionScripts[] = {
    {"ToStringUsesTheHandler", "assert(reflection.tostring(Thing(3)) == 'Thing(3)')"},
    {"ToStringWithoutHandler", "local ok, err = pcall(reflection.tostring, reflection.createFunction(print)) "
                               "assert(err:find(\"Class doesn't implement ToString\"), err)"},
    {"CloneWithoutHandler",
     "local ok, err = pcall(reflection.clone, Thing()) assert(err:find('Class is not cloneable'), err)"},
    {"MoveOntoItself", "local t = Thing() local ok, err = pcall(reflection.move, t, t) assert(err:find('Cannot move to "
                       "same place'), err)"},
    {"MoveNeedsTwoObjects",
     "local ok, err = pcall(reflection.move, Thing(), 5) assert(err:find('Expected Object for argument 2'), err)"},
    {"CloneNeedsAnObject",
     "local ok, err = pcall(reflection.clone, 'x') assert(err:find('Expected Object for argument 1'), err)"},
    {"FunctionObjectCallsBack", "local f = reflection.createFunction(function(a, b) return a + b end)\n"
                                "assert(getmetatable(f) == reflection.Function and reflection.call(f, 2, 3) == 5)"},
    {"CallNeedsAFunctionObject",
     "local ok, err = pcall(reflection.call, Thing()) assert(err:find('Expected Function for argument 1'), err)"},
};

// LuaScriptCaseName names each instance after its case.
INSTANTIATE_TEST_SUITE_P(Reflection, CLuaScriptTest, testing::ValuesIn(kReflectionScripts), LuaScriptCaseName);

} // namespace
