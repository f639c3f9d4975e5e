// CJSFixture: a facade with the JavaScript engine, a few native test functions, a class tree with
// a derived class and the Vec3 value class, and one environment ("test") to run script text in.
// Every script gets `check(condition, message)`, which throws when the condition is false. The
// log is captured so tests can read it.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "Engine/MemoryStream.h"
#include "Engine/ReflectionCalls.h"
#include "JSScripting/JSEnvironment.h"
#include "tests/Engine/LogCapture.h"

// A script run as one case of a table; parameterised tests are named after `name`.
struct tScriptCase
{
    const char* name;
    const char* script;
};

inline void PrintTo(const tScriptCase& c, std::ostream* os)
{
    *os << c.name;
}

struct CaseName
{
    template <typename T> std::string operator()(const testing::TestParamInfo<T>& info) const
    {
        return info.param.name;
    }
};

// The native object of the test class "Thing": a number, and a value it may keep (which can be
// a script value, so its destruction touches the engine).
class CJSThing : public Tarnwell3D::CBaseObject
{
public:
    explicit CJSThing(int value = 0) : m_Value(value) { ++s_Alive; }
    ~CJSThing() override { --s_Alive; }

    int m_Value;
    Tarnwell3D::Strong<Tarnwell3D::CArgument> m_Kept;
    static int s_Alive;
};

class CJSFixture : public testing::Test
{
protected:
    CJSFixture();
    ~CJSFixture() override;

    // Runs the text as the file "test.js"; true when it ran without error.
    bool Run(const std::string& code, Tarnwell3D::CScriptEnvironment* environment = nullptr);
    // A new object of the class "Thing" (one reference for the caller).
    CJSThing* NewThing(int value);
    // What the native function `given()` returns next (a clone is kept).
    void Give(const Tarnwell3D::CArgument* value)
    {
        m_Given = Tarnwell3D::Strong<Tarnwell3D::CArgument>::Adopt(value->Clone());
    }
    // The function that the script passed to `store` last, or null.
    Tarnwell3D::CFunction* StoredFunction() const
    {
        return m_Stored && m_Stored->IsFunction() ? m_Stored->ToFunction() : nullptr;
    }

    CLogCapture m_Log;
    Tarnwell3D::CScripting m_Scripting{nullptr};
    Tarnwell3D::CJSScripting* m_pVM;
    Tarnwell3D::CScriptEnvironment* m_pEnvironment;
    Tarnwell3D::ReflectedClass* m_pThingClass;
    Tarnwell3D::Strong<Tarnwell3D::CArgument> m_Stored;
    Tarnwell3D::Strong<Tarnwell3D::CArgument> m_Given;
};
