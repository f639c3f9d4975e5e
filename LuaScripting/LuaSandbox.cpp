// The contents of a resource's environment table: the copied standard functions, the binding's
// own load and print, and the guarded forms of the few library functions that could reach
// outside the resource or disturb the server.
#include "LuaScripting/LuaSandbox.h"

#include <clocale>
#include <string>

#include "LuaScripting/LuaEnvironment.h"
#include "Scripting/ScriptErrorLog.h"

namespace Tarnwell3D
{

namespace
{

struct tLibraryCopy
{
    const char* m_Library;
    std::initializer_list<const char*> m_Names;
};

const char* const kBaseFunctions[] = {
    "assert",   "collectgarbage", "error",  "getmetatable", "ipairs",   "next",   "pairs",
    "pcall",    "rawequal",       "rawlen", "rawget",       "rawset",   "select", "setmetatable",
    "tonumber", "tostring",       "xpcall", "type",         "_VERSION",
};

// debug.sethook is left out (it would switch off the script time budget for everyone) and so is
// debug.getregistry (it holds every resource's environment and the binding's own bookkeeping).
const tLibraryCopy kLibraries[] = {
    {"string",
     {"byte", "char", "dump", "find", "format", "gmatch", "gsub", "len", "lower", "match", "rep", "reverse", "sub",
      "upper", "pack", "packsize", "unpack"}},
    {"table", {"concat", "insert", "pack", "unpack", "remove", "move", "sort"}},
    {"math", {"abs",   "acos", "asin", "atan", "ceil", "cos", "deg",  "exp",        "tointeger",
              "floor", "fmod", "ult",  "log",  "max",  "min", "modf", "random",     "randomseed",
              "rad",   "sin",  "sqrt", "tan",  "type", "pi",  "huge", "maxinteger", "mininteger"}},
    {"os", {"clock", "date", "difftime", "time"}},
    {"debug",
     {"debug", "getuservalue", "gethook", "getinfo", "getlocal", "getmetatable", "upvaluejoin", "upvalueid",
      "setuservalue", "setlocal", "setmetatable", "traceback"}},
    {"utf8", {"char", "charpattern", "codepoint", "codes", "len", "offset"}},
    {"coroutine", {"create", "resume", "running", "status", "wrap", "yield", "isyieldable"}},
    {"io", {"close", "flush", "read", "type", "write", "stdin", "stdout", "stderr"}},
};

// Pushes the original library function `library.name` (nil when absent).
void PushLibraryField(lua_State* state, const char* library, const char* name)
{
    lua_getglobal(state, library);
    if (lua_istable(state, -1))
        lua_getfield(state, -1, name);
    else
        lua_pushnil(state);
    lua_remove(state, -2);
}

// Calls the original library function (upvalue 1 of a guard) with the guard's arguments.
int CallOriginal(lua_State* state)
{
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, lua_gettop(state) - 1, LUA_MULTRET);
    return lua_gettop(state);
}

// The upvalues of native functions are the binding's pointers; scripts may read and change
// upvalues of Lua functions only.
int GuardUpvalues(lua_State* state)
{
    if (lua_iscfunction(state, 1))
        return luaL_argerror(state, 1, "Lua function expected");
    return CallOriginal(state);
}

// io.input and io.output take file handles only: a file name would open a file outside the
// resource.
int GuardFileSelection(lua_State* state)
{
    if (lua_type(state, 1) == LUA_TSTRING)
        return luaL_argerror(state, 1, "file handle expected (opening files by name is not allowed)");
    return CallOriginal(state);
}

// os.setlocale can only query: changing the process locale would change how the whole server
// formats and parses numbers. Asking for a change answers nil, as a refused locale does.
int QueryLocale(lua_State* state)
{
    static const int kCategories[] = {LC_ALL, LC_COLLATE, LC_CTYPE, LC_MONETARY, LC_NUMERIC, LC_TIME};
    static const char* const kCategoryNames[] = {"all", "collate", "ctype", "monetary", "numeric", "time", nullptr};
    int category = kCategories[luaL_checkoption(state, 2, "all", kCategoryNames)];
    if (!lua_isnoneornil(state, 1))
    {
        lua_pushnil(state);
        return 1;
    }
    lua_pushstring(state, setlocale(category, nullptr));
    return 1;
}

// os.exit asks the server for an orderly stop when it has said how; otherwise it is refused, so
// no script ends the process behind the server's back.
int RequestExit(lua_State* state)
{
    CLuaScripting* vm = CLuaScripting::FromState(state);
    int status =
        lua_isboolean(state, 1) ? (lua_toboolean(state, 1) ? 0 : 1) : static_cast<int>(luaL_optinteger(state, 1, 0));
    if (!vm->GetScripting()->RequestExit(status))
        return luaL_error(state, "os.exit is not available to scripts in this server");
    return 0;
}

int Print(lua_State* state)
{
    int count = lua_gettop(state);
    std::string line;
    lua_getglobal(state, "tostring");
    for (int i = 1; i <= count; ++i)
    {
        lua_pushvalue(state, -1);
        lua_pushvalue(state, i);
        lua_call(state, 1, 1);
        size_t length = 0;
        const char* text = lua_tolstring(state, -1, &length);
        if (!text)
            return luaL_error(state, "'tostring' must return a string to 'print'");
        if (i > 1)
            line += '\t';
        line.append(text, length);
        lua_pop(state, 1);
    }
    LogScriptOutput(line);
    return 0;
}

// The reader of load() for a reader function: each call returns the next piece, nil or "" ends.
// The piece is kept in stack slot 5 so that it lives while Lua reads it.
const char* ReadPieces(lua_State* state, void*, size_t* size)
{
    luaL_checkstack(state, 2, "too many nested functions");
    lua_pushvalue(state, 1);
    lua_call(state, 0, 1);
    if (lua_isnil(state, -1))
    {
        lua_pop(state, 1);
        *size = 0;
        return nullptr;
    }
    if (!lua_isstring(state, -1))
        luaL_error(state, "reader function must return a string");
    lua_replace(state, 5);
    return lua_tolstring(state, 5, size);
}

// load(chunk [, chunkname [, mode [, env]]]): text chunks only, whatever mode is asked for; the
// chunk's _ENV is `env` when given, else the running resource's environment.
int Load(lua_State* state)
{
    int status;
    size_t length = 0;
    const char* text = lua_tolstring(state, 1, &length);
    bool hasEnvironment = !lua_isnone(state, 4);
    if (text)
    {
        const char* name = luaL_optstring(state, 2, text);
        status = luaL_loadbufferx(state, text, length, name, "t");
    }
    else
    {
        const char* name = luaL_optstring(state, 2, "=(load)");
        luaL_checktype(state, 1, LUA_TFUNCTION);
        lua_settop(state, 5); // slot 5 keeps the reader's current piece
        status = lua_load(state, ReadPieces, nullptr, name, "t");
    }
    if (status != LUA_OK)
    {
        lua_pushnil(state);
        lua_insert(state, -2);
        return 2;
    }
    if (hasEnvironment)
        lua_pushvalue(state, 4);
    else
    {
        CLuaScriptEnvironment* running = CLuaScripting::FromState(state)->GetRunningEnvironment();
        if (running)
            running->PushTable(state);
        else
            lua_pushnil(state);
    }
    if (!lua_setupvalue(state, -2, 1))
        lua_pop(state, 1);
    return 1;
}

// Copies `names` from the global library table into a new table stored as env[library].
void CopyLibrary(lua_State* state, int environment, const tLibraryCopy& library)
{
    lua_createtable(state, 0, static_cast<int>(library.m_Names.size()));
    for (const char* name : library.m_Names)
    {
        PushLibraryField(state, library.m_Library, name);
        lua_setfield(state, -2, name);
    }
    lua_setfield(state, environment, library.m_Library);
}

// Sets env[library][name] to a closure of `function` over the original library function.
void GuardLibraryFunction(lua_State* state, int environment, const char* library, const char* name,
                          lua_CFunction function)
{
    lua_getfield(state, environment, library);
    PushLibraryField(state, library, name);
    lua_pushcclosure(state, function, 1);
    lua_setfield(state, -2, name);
    lua_pop(state, 1);
}

} // namespace

void FillSandbox(lua_State* state, int environment)
{
    environment = lua_absindex(state, environment);
    luaL_checkstack(state, 8, "building an environment");
    for (const char* name : kBaseFunctions)
    {
        lua_getglobal(state, name);
        lua_setfield(state, environment, name);
    }
    lua_pushcfunction(state, Load);
    lua_setfield(state, environment, "load");
    lua_pushcfunction(state, Print);
    lua_setfield(state, environment, "print");
    lua_pushvalue(state, environment);
    lua_setfield(state, environment, "_G");
    for (const tLibraryCopy& library : kLibraries)
        CopyLibrary(state, environment, library);

    GuardLibraryFunction(state, environment, "io", "input", GuardFileSelection);
    GuardLibraryFunction(state, environment, "io", "output", GuardFileSelection);
    GuardLibraryFunction(state, environment, "debug", "getupvalue", GuardUpvalues);
    GuardLibraryFunction(state, environment, "debug", "setupvalue", GuardUpvalues);
    lua_getfield(state, environment, "os");
    lua_pushcfunction(state, QueryLocale);
    lua_setfield(state, -2, "setlocale");
    lua_pushcfunction(state, RequestExit);
    lua_setfield(state, -2, "exit");
    lua_pop(state, 1);
}

} // namespace Tarnwell3D
