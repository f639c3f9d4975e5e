// A resource's environment table, running its files, and Lua functions called from native code.
#include "LuaScripting/LuaEnvironment.h"

#include <string>

#include "LuaScripting/LuaSandbox.h"
#include "Scripting/ScriptErrorLog.h"

namespace Tarnwell3D
{

// Gives each resource its own global table in the shared Lua state, runs the resource's files with
// that table as their globals, and wraps Lua functions so native code can call them. The
// constructor registers the environment with its engine, and the destructor unregisters it. Create
// builds the table under a protected call and keeps it through a registry reference. Destroy drops
// that table and the creator's reference, while Detach only forgets the engine. From then on
// IsAlive is false, so DoFile, CLuaFunction::Call and GetLocation return early. CLuaFunction pairs
// a registry reference to a function with a strong reference to its environment.
CLuaScriptEnvironment::CLuaScriptEnvironment(CLuaScripting* vm, const char* name)
    : CScriptEnvironment(name), m_pVM(vm), m_pMemory(new CScriptMemoryAccount())
{
    m_pVM->AddEnvironment(this);
}

CLuaScriptEnvironment::~CLuaScriptEnvironment()
{
    if (m_pVM)
        m_pVM->RemoveEnvironment(this);
    m_pMemory->Close(); // blocks still charged to it keep it until they are freed
}

// Runs protected, so that running out of memory while building fails the environment instead
// of the server. Argument: the environment (light userdata); result: the table.
static int BuildEnvironment(lua_State* state)
{
    // Create passes the environment as light userdata in argument 1, so a failed allocation here
    // becomes an error result of lua_pcall.
    auto* environment = static_cast<CLuaScriptEnvironment*>(lua_touserdata(state, 1));
    CLuaScripting* vm = environment->GetVM();
    lua_newtable(state);
    FillSandbox(state, -1);
    for (const CDefineHandlers::tDefine& define : vm->GetScripting()->GetDefineHandlers().GetDefines())
    {
        // The cast keeps unsigned defines non-negative; a stored -1 becomes 4294967295.
        if (define.m_bUnsigned)
            lua_pushinteger(state, static_cast<uint32_t>(define.m_Value));
        else
            lua_pushinteger(state, define.m_Value);
        lua_setfield(state, -2, define.m_Name.c_str());
    }
    // The table stays at -1 throughout, so it is the single value returned to Create.
    vm->RegisterNamespace(vm->GetScripting()->GetGlobal(), -1);
    return 1;
}

bool CLuaScriptEnvironment::Create()
{
    lua_State* state = m_pVM->GetState();
    lua_pushcfunction(state, BuildEnvironment);
    lua_pushlightuserdata(state, this);
    // On failure the error value is the only result left on the stack.
    if (lua_pcall(state, 1, 1, 0) != LUA_OK)
    {
        Context::LogError("Lua: cannot create the environment of '%s': %s", GetName(), lua_tostring(state, -1));
        lua_pop(state, 1);
        return false;
    }
    // The registry reference keeps the table alive after the pop balances the stack.
    m_Table.Set(m_pVM->GetHandle(), state, -1);
    lua_pop(state, 1);
    return true;
}

void CLuaScriptEnvironment::Destroy()
{
    // The guard makes repeated calls harmless, so the creator's reference is released at most
    // once.
    if (m_bDestroyed)
        return;
    m_bDestroyed = true;
    m_Table.Clear(); // its table and what it alone held become garbage
    // It stays registered with its engine until deleted, so an engine that goes first detaches it.
    Release(); // the creator's reference; running code and functions may hold more
}

void CLuaScriptEnvironment::Detach()
{
    m_Table.Clear();
    // With m_pVM null, IsAlive reads false, so later calls stop before reaching Lua.
    m_pVM = nullptr;
}

namespace
{

// lua_load reads the source through this buffer, and each call overwrites the previous piece.
struct tStreamReader
{
    Stream* m_pSource;
    char m_Buffer[512];
};

const char* ReadStream(lua_State*, void* data, size_t* size)
{
    auto* reader = static_cast<tStreamReader*>(data);
    *size = reader->m_pSource->Read(reader->m_Buffer, sizeof(reader->m_Buffer));
    // A read of zero bytes returns null, which ends the chunk.
    return *size ? reader->m_Buffer : nullptr;
}

} // namespace

bool CLuaScriptEnvironment::DoFile(Stream* source, const char* name)
{
    if (!IsAlive() || !source)
        return false;
    lua_State* state = m_pVM->GetState();
    tStreamReader reader{source, {}};
    std::string chunkName = std::string("@") + (name ? name : "?"); // messages then read "file:line:"
    // Mode "t" loads only source text and refuses precompiled chunks.
    if (lua_load(state, ReadStream, &reader, chunkName.c_str(), "t") != LUA_OK)
    {
        size_t length = 0;
        const char* message = lua_tolstring(state, -1, &length);
        LogScriptError(GetName(), std::string(message ? message : "", length));
        lua_pop(state, 1);
        return false;
    }
    // The first upvalue of a loaded main chunk is its _ENV, so binding the table there makes the
    // file's globals resolve in the sandbox.
    m_Table.Push(state);
    // When the chunk has no such upvalue, lua_setupvalue leaves the table pushed, so it is popped
    // here.
    if (!lua_setupvalue(state, -2, 1))
        lua_pop(state, 1);
    return m_pVM->Call(this, 0, 0);
}

CLuaFunction::CLuaFunction(CLuaScriptEnvironment* environment, lua_State* state, int index)
    : CFunction(environment->GetVM()->GetScripting()), m_pEnvironment(environment)
{
    m_Function.Set(environment->GetVM()->GetHandle(), state, index);
}

bool CLuaFunction::Push(lua_State* state) const
{
    return m_Function.Push(state);
}

bool CLuaFunction::IsSameFunction(const CFunction* other) const
{
    auto* luaOther = dynamic_cast<const CLuaFunction*>(other);
    // If either side is not a Lua function, is empty, or comes from another state handle, only the
    // same wrapper object counts as equal.
    if (!luaOther || m_Function.IsEmpty() || luaOther->m_Function.IsEmpty() ||
        luaOther->m_Function.GetHandle() != m_Function.GetHandle())
        return other == this;
    lua_State* state = m_Function.GetHandle()->GetState();
    if (!lua_checkstack(state, 2))
        return false;
    m_Function.Push(state);
    luaOther->m_Function.Push(state);
    // Raw equality compares the Lua closures themselves, so two wrappers of one function match.
    bool same = lua_rawequal(state, -1, -2) != 0;
    lua_pop(state, 2);
    return same;
}

std::string CLuaFunction::GetLocation() const
{
    if (!m_pEnvironment->IsAlive() || m_Function.IsEmpty())
        return std::string();
    lua_State* state = m_pEnvironment->GetVM()->GetState();
    if (!lua_checkstack(state, 1) || !m_Function.Push(state))
        return std::string();
    lua_Debug info;
    if (!lua_isfunction(state, -1) || !lua_getinfo(state, ">S", &info)) // ">" pops the function
    {
        lua_pop(state, 1);
        return std::string();
    }
    return std::string(info.short_src) + ":" + std::to_string(info.linedefined);
}

bool CLuaFunction::Call(const CArguments& arguments, CReturnValue* result)
{
    if (!m_pEnvironment->IsAlive() || m_Function.IsEmpty())
    {
        Context::LogWarn("A Lua function of resource '%s' was called after the resource stopped; nothing ran",
                         m_pEnvironment->GetName());
        return false;
    }
    CLuaScripting* vm = m_pEnvironment->GetVM();
    lua_State* state = vm->GetState();
    // The check covers the function, every argument and spare slots, so 3 arguments ask for 7;
    // nested tables reserve more inside PushArgument.
    if (!lua_checkstack(state, static_cast<int>(arguments.GetCount()) + 4))
    {
        Context::LogError("Lua: too many arguments (%zu) for a call into resource '%s'", arguments.GetCount(),
                          m_pEnvironment->GetName());
        return false;
    }
    // Every later exit resets to this height, dropping the function, the arguments and the result.
    int base = lua_gettop(state);
    m_Function.Push(state);
    for (const CArgument* argument : arguments)
    {
        if (!vm->PushArgument(argument, state))
        {
            Context::LogError("Lua: an argument for resource '%s' cannot be converted: %s", m_pEnvironment->GetName(),
                              g_szError);
            lua_settop(state, base);
            return false;
        }
    }
    // The call asks for exactly one result, so slot -1 holds it, or nil when the function returned
    // nothing.
    if (!vm->Call(m_pEnvironment, static_cast<int>(arguments.GetCount()), 1))
        return false;
    if (result)
    {
        // A function returned by the handler belongs to the handler's environment.
        CArgument* value = vm->CreateArgumentFor(m_pEnvironment, state, -1);
        if (value)
            result->Append(value);
    }
    lua_settop(state, base);
    return true;
}

} // namespace Tarnwell3D
