// CLuaFixture: a facade with the Lua engine, a few native test functions and a class tree, and
// one environment ("test") to run script text in. The log is captured so tests can read it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Engine/MemoryStream.h"
#include "LuaScripting/LuaEnvironment.h"
#include "Scripting/EventHandlers.h"
#include "Scripting/Resource.h"
#include "tests/Scripting/ScriptTestNatives.h"
#include "Scripting/KeyBinds.h"
#include "Scripting/TimerHandlers.h"
#include "tests/Engine/LogCapture.h"

class CLuaFixture : public testing::Test
{
protected:
    CLuaFixture();
    ~CLuaFixture() override;

    // Runs the text as the file "test.lua" of the environment; true when it ran without error.
    bool Run(const std::string& code, Tarnwell3D::CScriptEnvironment* environment = nullptr);
    // A new object of the class "Thing" (one reference for the caller).
    CThing* NewThing(int value);
    // Sets the global `name` of the environment to the converted value.
    void SetGlobal(const char* name, const Tarnwell3D::CArgument* value);

    // The resource that owns the environment "test": a bare record, never started, that outlives
    // the engine (script calls record their time in it).
    Tarnwell3D::Strong<Tarnwell3D::CResource> m_Resource =
        Tarnwell3D::Strong<Tarnwell3D::CResource>::Adopt(new Tarnwell3D::CResource(nullptr, "test"));
    CLogCapture m_Log;
    Tarnwell3D::CScripting m_Scripting{nullptr};
    Tarnwell3D::CEventHandlers m_Events; // destroyed before the engine, as the server does
    Tarnwell3D::CTimerHandlers m_Timers{nullptr};
    Tarnwell3D::CKeyBinds m_KeyBinds{nullptr};
    Tarnwell3D::CResource* const m_pResource = m_Resource.Get();
    Tarnwell3D::CLuaScripting* m_pVM;
    Tarnwell3D::CScriptEnvironment* m_pEnvironment;
    Tarnwell3D::ReflectedClass* m_pThingClass;
    Tarnwell3D::ReflectedClass* m_pSpecialThingClass;
    // What the native function "store" kept last.
    Tarnwell3D::Strong<Tarnwell3D::CArgument> m_Stored;
};

// One script that must run without error (it asserts with Lua's own assert).
struct CLuaScriptCase
{
    const char* name;
    const char* script;
};

void PrintTo(const CLuaScriptCase& c, std::ostream* os);
std::string LuaScriptCaseName(const testing::TestParamInfo<CLuaScriptCase>& info);

// Instantiate with a table of CLuaScriptCase; each case runs in a fresh fixture.
class CLuaScriptTest : public CLuaFixture, public testing::WithParamInterface<CLuaScriptCase>
{
};
