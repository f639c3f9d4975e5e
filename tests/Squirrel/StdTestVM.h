// A VM with every standard library registered in its root table, for the standard-library script
// tests: runs a snippet and keeps what it printed and the error it raised. One per test.
#pragma once

#include "Squirrel/squirrel.h"

#include <gtest/gtest.h>

#include <string>

class CStdTestVM
{
public:
    CStdTestVM();
    ~CStdTestVM();
    CStdTestVM(const CStdTestVM&) = delete;
    CStdTestVM& operator=(const CStdTestVM&) = delete;

    // Compiles and runs source with the root table as `this`. False when it failed to compile or
    // raised an error; GetError() then holds the message.
    bool Run(const std::string& source);

    const std::string& GetOutput() const { return m_Output; }
    const std::string& GetError() const { return m_Error; }
    HSQUIRRELVM GetVM() const { return m_VM; }

private:
    static void Print(HSQUIRRELVM v, const SQChar* format, ...);
    void TakeLastError();

    HSQUIRRELVM m_VM;
    std::string m_Output; // print() and the error function, in order
    std::string m_Error;
};

// One snippet and what it must print (StdScriptOutputTest) or the text its error must contain
// (StdScriptErrorTest). Each library's test file instantiates both suites with its own tables.
struct tStdScriptCase
{
    const char* name;
    std::string script;
    std::string expected;
};

class StdScriptOutputTest : public testing::TestWithParam<tStdScriptCase>
{
};

class StdScriptErrorTest : public testing::TestWithParam<tStdScriptCase>
{
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const tStdScriptCase& c, std::ostream* os);

std::string GetStdScriptCaseName(const testing::TestParamInfo<tStdScriptCase>& info);
