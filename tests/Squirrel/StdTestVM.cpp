/*
 * Runs Squirrel snippets for the standard-library tests. The constructor opens a VM, registers the
 * blob, io, math, system and string libraries into its root table, and routes both print and error
 * output into m_Output through Print, which finds its object through the VM's foreign pointer. Run
 * compiles a snippet, calls it with the root table as this, records the last error when anything
 * fails and restores the stack top. The parameterized tests create one VM per case and compare
 * either the collected output or the error text with the table's expected string.
 */
#include "StdTestVM.h"

#include "Squirrel/sqstdaux.h"
#include "Squirrel/sqstdblob.h"
#include "Squirrel/sqstdio.h"
#include "Squirrel/sqstdmath.h"
#include "Squirrel/sqstdstring.h"
#include "Squirrel/sqstdsystem.h"

#include <cstdarg>
#include <cstdio>

// The foreign pointer is set before anything can print, so Print always finds this object. The
// root table is pushed because the register calls add their functions to the table on top of the
// stack, and it is popped so every Run starts from an empty stack.
CStdTestVM::CStdTestVM() : m_VM(sq_open(1024))
{
    sq_setforeignptr(m_VM, this);
    sq_setprintfunc(m_VM, Print, Print);
    sq_pushroottable(m_VM);
    EXPECT_TRUE(SQ_SUCCEEDED(sqstd_register_bloblib(m_VM)));
    EXPECT_TRUE(SQ_SUCCEEDED(sqstd_register_iolib(m_VM)));
    EXPECT_TRUE(SQ_SUCCEEDED(sqstd_register_mathlib(m_VM)));
    EXPECT_TRUE(SQ_SUCCEEDED(sqstd_register_systemlib(m_VM)));
    EXPECT_TRUE(SQ_SUCCEEDED(sqstd_register_stringlib(m_VM)));
    sq_pop(m_VM, 1);
    EXPECT_EQ(sq_gettop(m_VM), 0);
}

CStdTestVM::~CStdTestVM()
{
    sq_close(m_VM);
}

// Formats twice: vsnprintf on a copy of the va_list measures the length, then the text is written
// into a buffer one byte longer for the terminator, which is trimmed off. A zero or negative
// length appends nothing.
void CStdTestVM::Print(HSQUIRRELVM v, const SQChar* format, ...)
{
    auto* self = static_cast<CStdTestVM*>(sq_getforeignptr(v));
    va_list arguments;
    va_start(arguments, format);
    va_list copy;
    va_copy(copy, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length > 0)
    {
        std::string text(size_t(length) + 1, '\0');
        std::vsnprintf(&text[0], text.size(), format, arguments);
        text.resize(size_t(length));
        self->m_Output += text;
    }
    va_end(arguments);
}

// The error object stays on the stack for Run to drop. A non-string error such as a thrown table
// is converted with sq_tostring so there is still text to keep.
void CStdTestVM::TakeLastError()
{
    sq_getlasterror(m_VM);
    const SQChar* text = nullptr;
    if (sq_gettype(m_VM, -1) != OT_STRING)
        sq_tostring(m_VM, -1);
    m_Error = SQ_SUCCEEDED(sq_getstring(m_VM, -1, &text)) && text ? text : "(no error text)";
}

// The stack top is saved first so that every path, success, compile failure or runtime error,
// restores it. The compiled closure is called with the root table as its only argument, which
// becomes this.
bool CStdTestVM::Run(const std::string& source)
{
    const SQInteger top = sq_gettop(m_VM);
    m_Error.clear();
    bool succeeded = SQ_SUCCEEDED(sq_compilebuffer(m_VM, source.data(), SQInteger(source.size()), "test", SQFalse));
    if (succeeded)
    {
        sq_pushroottable(m_VM);
        succeeded = SQ_SUCCEEDED(sq_call(m_VM, 1, SQFalse, SQFalse));
    }
    if (!succeeded)
        TakeLastError();
    sq_settop(m_VM, top);
    return succeeded;
}

void PrintTo(const tStdScriptCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string GetStdScriptCaseName(const testing::TestParamInfo<tStdScriptCase>& info)
{
    return info.param.name;
}

TEST_P(StdScriptOutputTest, PrintsExpected)
{
    const tStdScriptCase& c = GetParam();
    CStdTestVM vm;
    ASSERT_TRUE(vm.Run(c.script)) << vm.GetError();
    EXPECT_EQ(vm.GetOutput(), c.expected);
}

TEST_P(StdScriptErrorTest, RaisesExpected)
{
    const tStdScriptCase& c = GetParam();
    CStdTestVM vm;
    ASSERT_FALSE(vm.Run(c.script)) << "printed: " << vm.GetOutput();
    EXPECT_NE(vm.GetError().find(c.expected), std::string::npos) << "error: " << vm.GetError();
}
