// The aux library: the default error handlers print compile errors and runtime errors with the
// call stack through the VM's error function.
#include "StdTestVM.h"

#include "Squirrel/sqstdaux.h"

namespace
{
// sqstd_seterrorhandlers installs handlers that write the message, the call stack and each frame's
// locals through the VM's error print, which the test reads back through GetOutput; y is 21 * 2,
// so the locals show "[y] 42".
TEST(StdAux, RuntimeErrorPrintsMessageAndCallStack)
{
    CStdTestVM vm;
    HSQUIRRELVM v = vm.GetVM();
    sqstd_seterrorhandlers(v);
    const std::string source = "function inner(x) { local y = x * 2; throw \"boom\"; }\ninner(21);";
    ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(v, source.data(), SQInteger(source.size()), "aux.nut", SQTrue)));
    sq_pushroottable(v);
    // The final SQTrue is what routes the runtime error to the installed handler.
    EXPECT_TRUE(SQ_FAILED(sq_call(v, 1, SQFalse, SQTrue)));
    sq_settop(v, 0);
    const std::string& output = vm.GetOutput();
    EXPECT_NE(output.find("AN ERROR HAS OCCURRED [boom]"), std::string::npos) << output;
    EXPECT_NE(output.find("*FUNCTION [inner()] aux.nut line [1]"), std::string::npos) << output;
    EXPECT_NE(output.find("[y] 42"), std::string::npos) << output;
}

TEST(StdAux, CompileErrorPrintsPosition)
{
    CStdTestVM vm;
    HSQUIRRELVM v = vm.GetVM();
    sqstd_seterrorhandlers(v);
    const std::string source = "local a = 1;\nlocal = 2;";
    EXPECT_TRUE(SQ_FAILED(sq_compilebuffer(v, source.data(), SQInteger(source.size()), "bad.nut", SQTrue)));
    sq_settop(v, 0);
    EXPECT_NE(vm.GetOutput().find("bad.nut line = (2)"), std::string::npos) << vm.GetOutput();
}
} // namespace
