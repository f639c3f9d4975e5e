// CLuaPusher: the Lua operations of the shared conversion, one push per kind (see
// Scripting/ValueVisitor.h). In a header so that a native call's result is pushed without a
// call through another file. Main thread only.
#pragma once

#include "LuaScripting/LuaEnvironment.h"
#include "LuaScripting/LuaScripting.h"

namespace Tarnwell3D
{

// The Lua operations of the shared conversion: one push per kind.
class CLuaPusher
{
public:
    CLuaPusher(CLuaScripting* vm, lua_State* state, int depth) : m_pVM(vm), m_pState(state), m_Depth(depth) {}

    bool Nil()
    {
        lua_pushnil(m_pState);
        return true;
    }
    bool Undefined() { return Nil(); }
    bool Boolean(bool value)
    {
        lua_pushboolean(m_pState, value);
        return true;
    }
    bool Integer(int64_t value)
    {
        lua_pushinteger(m_pState, value);
        return true;
    }
    bool Number(double value)
    {
        lua_pushnumber(m_pState, value);
        return true;
    }
    bool String(const char* text, size_t length)
    {
        lua_pushlstring(m_pState, text, length);
        return true;
    }
    bool Bytes(const std::vector<uint8_t>& bytes)
    {
        return String(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    bool Object(CBaseObject* object)
    {
        m_pVM->PushObject(object, m_pState); // nil for null or an object without class
        return true;
    }
    bool ValueObject(CBaseObject* object) { return Object(object); }
    bool Array(const CArgumentArray& array)
    {
        lua_createtable(m_pState, static_cast<int>(array.GetCount()), 0);
        lua_Integer position = 0;
        for (const CArgument* element : array)
        {
            if (!m_pVM->PushArgument(element, m_pState, m_Depth + 1))
            {
                lua_pop(m_pState, 1);
                return false;
            }
            lua_rawseti(m_pState, -2, ++position);
        }
        return true;
    }
    bool Map(const CArgumentMap& map)
    {
        lua_createtable(m_pState, 0, static_cast<int>(map.GetCount()));
        for (const auto& entry : map)
        {
            lua_pushlstring(m_pState, entry.first.data(), entry.first.size());
            if (!m_pVM->PushArgument(entry.second, m_pState, m_Depth + 1))
            {
                lua_pop(m_pState, 2);
                return false;
            }
            lua_rawset(m_pState, -3);
        }
        return true;
    }
    bool Function(CFunction* function)
    {
        auto* luaFunction = dynamic_cast<CLuaFunction*>(function);
        if (luaFunction && luaFunction->GetEnvironment()->GetVM() == m_pVM && luaFunction->Push(m_pState))
            return true; // the script gets its own function back
        if (luaFunction)
            lua_pop(m_pState, 1);
        if (!function)
            return Nil();
        m_pVM->PushObject(function, m_pState);
        lua_pushcclosure(m_pState, CLuaScripting::CallFunctionObject, 1);
        return true;
    }
    bool EngineValue(const CArgument& value)
    {
        if (value.GetType() != ARGUMENT_LUAREF)
            return Nil();
        static_cast<const CArgumentLuaRef&>(value).GetReference().Push(m_pState);
        return true;
    }

private:
    CLuaScripting* m_pVM;
    lua_State* m_pState;
    int m_Depth;
};

// Pushes the first result of a successful native call.
inline eNativeResult PushNativeResult(CLuaScripting* vm, CNativeState& nativeState, lua_State* state)
{
    CLuaPusher pusher(vm, state, 0);
    return VisitFirstResult(nativeState, pusher);
}

} // namespace Tarnwell3D
