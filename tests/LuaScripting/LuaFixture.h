// CLuaFixture: a facade with the Lua engine, a few native test functions and a class tree, and
// one environment ("test") to run script text in. The log is captured so tests can read it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Engine/MemoryStream.h"
#include "Engine/ReflectionCalls.h"
#include "LuaScripting/LuaEnvironment.h"
#include "Scripting/EventHandlers.h"
#include "Scripting/KeyBinds.h"
#include "Scripting/TimerHandlers.h"
#include "tests/Engine/LogCapture.h"

// The native object of the test class "Thing": a number and a name.
class CThing : public Tarnwell3D::CBaseObject
{
public:
    explicit CThing(int value = 0) : m_Value(value) { ++s_Alive; }
    ~CThing() override { --s_Alive; }

    int m_Value;
    static int s_Alive;
};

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

    CLogCapture m_Log;
    Tarnwell3D::CScripting m_Scripting{nullptr};
    Tarnwell3D::CEventHandlers m_Events; // destroyed before the engine, as the server does
    Tarnwell3D::CTimerHandlers m_Timers{nullptr};
    Tarnwell3D::CKeyBinds m_KeyBinds{nullptr};
    // The identity of the resource that owns the environment "test"; never looked into.
    Tarnwell3D::CResource* const m_pResource = reinterpret_cast<Tarnwell3D::CResource*>(0x1000);
    Tarnwell3D::CLuaScripting* m_pVM;
    Tarnwell3D::CScriptEnvironment* m_pEnvironment;
    Tarnwell3D::ReflectedClass* m_pThingClass;
    Tarnwell3D::ReflectedClass* m_pSpecialThingClass;
    // What the native function "store" kept last.
    Tarnwell3D::Strong<Tarnwell3D::CArgument> m_Stored;
};
