// Lua values to arguments and back. Both directions stop at the argument depth limit, so a table
// that contains itself cannot exhaust the C stack, and grow the Lua stack before pushing.
#include "LuaScripting/LuaScripting.h"

#include <string>

#include "Engine/ArgumentCodec.h"
#include "Engine/ArgumentMap.h"
#include "Engine/ReflectionCalls.h"
#include "LuaScripting/LuaEnvironment.h"
#include "LuaScripting/LuaPusher.h"

namespace Tarnwell3D
{

// The range that stays a 32-bit integer; the top value itself goes to 64 bits, as scripts of
// the original servers expect.
constexpr lua_Integer kSmallIntegerMin = -2147483647 - 1;
constexpr lua_Integer kSmallIntegerMax = 2147483646;

bool CLuaScripting::ReadArguments(lua_State* state, int first, CArgumentArray& arguments)
{
    for (int index = first, top = lua_gettop(state); index <= top; ++index)
    {
        CArgument* value = CreateArgument(state, index);
        if (!value)
            return false;
        arguments.Append(value);
    }
    return true;
}

CArgument* CLuaScripting::CreateArgument(lua_State* state, int index, int depth)
{
    index = lua_absindex(state, index);
    switch (lua_type(state, index))
    {
    case LUA_TNIL:
    case LUA_TNONE:
        return new CArgument(ARGUMENT_NIL);
    case LUA_TBOOLEAN:
        return new CArgumentBoolean(lua_toboolean(state, index) != 0);
    case LUA_TLIGHTUSERDATA:
        return new CArgument(ARGUMENT_UNDEFINED);
    case LUA_TNUMBER:
    {
        int isInteger = 0;
        lua_Integer number = lua_tointegerx(state, index, &isInteger); // exact integers only
        if (isInteger && lua_isinteger(state, index))
        {
            if (number >= kSmallIntegerMin && number <= kSmallIntegerMax)
                return new CArgumentInteger(static_cast<int32_t>(number));
            return new CArgumentLongInteger(number);
        }
        return new CArgumentDouble(lua_tonumber(state, index)); // NaN and infinities stay doubles
    }
    case LUA_TSTRING:
    {
        size_t length = 0;
        const char* text = lua_tolstring(state, index, &length);
        return new CArgumentString(text, length);
    }
    case LUA_TTABLE:
        return CreateTableArgument(state, index, depth);
    case LUA_TFUNCTION:
    {
        CLuaScriptEnvironment* environment = GetRunningEnvironment();
        if (environment && environment->IsAlive())
        {
            CLuaFunction* function = new CLuaFunction(environment, state, index);
            CArgument* value = new CArgumentFunction(function);
            function->Release();
            return value;
        }
        break; // no environment to bind it to: kept as a plain Lua value
    }
    case LUA_TUSERDATA:
        if (IsWrapper(state, index))
        {
            CBaseObject* object = ToObject(state, index);
            return object ? Reflection::ToArgument(object, GetScripting()) : new CArgument(ARGUMENT_NIL);
        }
        break; // foreign userdata (file handles): kept as a plain Lua value
    default:
        break;
    }
    auto* holder = new CArgumentLuaRef();
    holder->GetReference().Set(m_pHandle, state, index);
    return holder;
}

CArgument* CLuaScripting::CreateTableArgument(lua_State* state, int index, int depth)
{
    if (depth >= kMaxArgumentDepth)
    {
        SetError("value nested deeper than %d levels (does it contain itself?)", kMaxArgumentDepth);
        return nullptr;
    }
    if (!lua_checkstack(state, 3))
    {
        SetError("stack overflow while converting a table");
        return nullptr;
    }
    lua_Unsigned length = lua_rawlen(state, index);
    if (length != 0)
    {
        auto* array = new CArgumentArray(static_cast<size_t>(length));
        for (lua_Unsigned i = 1; i <= length; ++i)
        {
            lua_rawgeti(state, index, static_cast<lua_Integer>(i));
            CArgument* element = CreateArgument(state, -1, depth + 1);
            lua_pop(state, 1);
            if (!element)
            {
                array->Release();
                return nullptr;
            }
            array->Append(element);
        }
        return array;
    }
    auto* map = new CArgumentMap(8);
    lua_pushnil(state);
    while (lua_next(state, index))
    {
        int keyType = lua_type(state, -2);
        if (keyType == LUA_TSTRING || keyType == LUA_TNUMBER)
        {
            lua_pushvalue(state, -2); // converting a copy leaves the key lua_next needs untouched
            size_t keyLength = 0;
            const char* key = lua_tolstring(state, -1, &keyLength);
            std::string keyText(key, keyLength);
            lua_pop(state, 1);
            CArgument* value = CreateArgument(state, -1, depth + 1);
            if (!value)
            {
                lua_pop(state, 2);
                map->Release();
                return nullptr;
            }
            map->Set(keyText, value);
        }
        lua_pop(state, 1); // keys of other kinds (tables, booleans) have no text form: skipped
    }
    return map;
}

// Calls the CFunction held by the wrapper in upvalue 1 with the Lua arguments.
int CLuaScripting::CallFunctionObject(lua_State* state)
{
    CLuaScripting* vm = CLuaScripting::FromState(state);
    bool called = false;
    {
        auto* function = dynamic_cast<CFunction*>(CLuaScripting::ToObject(state, lua_upvalueindex(1)));
        CArgumentArray arguments(lua_gettop(state));
        CReturnValue result;
        if (function && vm->ReadArguments(state, 1, arguments))
        {
            g_szError[0] = '\0';
            called = function->Call(arguments, &result);
            if (!called && g_szError[0] == '\0')
                SetError("the called function failed"); // else the script error's own message
        }
        else if (!function)
            SetError("the function no longer exists");
        if (called && result.GetReturnArgument() && vm->PushArgument(result.GetReturnArgument(), state))
            return 1;
    }
    if (!called)
        return luaL_error(state, "%s", g_szError);
    return 0;
}

bool CLuaScripting::PushArgument(const CArgument* value, lua_State* state, int depth)
{
    // A C function may always push a few values; nested containers ask for more room.
    if (depth >= kMaxArgumentDepth || (depth > 0 && !lua_checkstack(state, 4)))
    {
        SetError("value nested deeper than %d levels", kMaxArgumentDepth);
        return false;
    }
    CLuaPusher pusher(this, state, depth);
    return VisitArgument(value, GetScripting(), pusher);
}

} // namespace Tarnwell3D
