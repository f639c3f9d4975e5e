// The Lua state: creation with its trimmed libraries, the time budget hook, protected calls with
// error reports, and the environments' life around the state.
#include "LuaScripting/LuaScripting.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "LuaScripting/LuaEnvironment.h"
#include "Scripting/ScriptErrorLog.h"

namespace Tarnwell3D
{

// How many instructions run between two looks at the clock: cheap enough to be invisible, often
// enough to stop a runaway loop within a millisecond of its budget.
constexpr int kBudgetHookInstructions = 1000;

// Every block carries, in front of it, the account of the environment it is charged to (null:
// the engine's own). Eight bytes keep the alignment Lua asks for (its largest scalar).
struct tBlockHeader
{
    CScriptMemoryAccount* m_pAccount;
};
static_assert(sizeof(tBlockHeader) == 8, "Lua blocks need 8-byte alignment");

// A block that grows is charged to the environment whose code makes it grow (whole, when that
// is not its account so far); one that shrinks or is freed gives back to its own account. A null
// result for growth past the budget makes Lua collect and then raise a memory error in the script.
static void* Allocate(void* data, void* block, size_t oldSize, size_t newSize)
{
    tBlockHeader* header = block ? static_cast<tBlockHeader*>(block) - 1 : nullptr;
    CScriptMemoryAccount* owner = header ? header->m_pAccount : nullptr;
    if (!block)
        oldSize = 0; // Lua passes the kind of the new object there
    if (newSize == 0)
    {
        free(header);
        if (owner)
            owner->Refund(oldSize);
        return nullptr;
    }
    CScriptMemoryAccount* account = owner;
    if (newSize > oldSize)
    {
        auto* vm = static_cast<CLuaScripting*>(data);
        CLuaScriptEnvironment* running = vm->GetRunningEnvironment();
        account = running ? running->GetMemoryAccount() : owner;
        size_t limit = vm->GetScripting()->GetMemoryBudget().GetLimitBytes();
        if (account && !account->Charge(account == owner ? newSize - oldSize : newSize, limit))
            return nullptr;
    }
    auto* resized = static_cast<tBlockHeader*>(realloc(header, sizeof(tBlockHeader) + newSize));
    if (!resized)
    {
        if (account && newSize > oldSize)
            account->Refund(account == owner ? newSize - oldSize : newSize);
        return nullptr;
    }
    resized->m_pAccount = account;
    if (owner && owner != account)
        owner->Refund(oldSize); // may delete a closed account: it is not touched again
    else if (owner && newSize < oldSize)
        owner->Refund(oldSize - newSize);
    return resized + 1;
}

static int Panic(lua_State* state)
{
    const char* message = lua_tostring(state, -1);
    Context::LogMessage(LOGTYPE_CRITICAL, "Lua: unprotected error: %s", message ? message : "(not a string)");
    abort(); // Lua cannot continue from here; every script entry is protected, so this is a bug
}

// Raised from the count hook once the running call has used its budget. From then on the hook
// runs at every instruction of every thread it reaches, so a script that catches the error with
// pcall meets it again at its next instruction, until the outermost call has returned. The
// first look after that puts the thread back to the cheap interval.
static void BudgetHook(lua_State* state, lua_Debug*)
{
    CLuaScripting* vm = CLuaScripting::FromState(state);
    CScriptBudget& budget = vm->GetScripting()->GetBudget();
    if (!budget.Expired())
    {
        if (lua_gethookcount(state) != kBudgetHookInstructions)
            lua_sethook(state, BudgetHook, LUA_MASKCOUNT, kBudgetHookInstructions);
        return;
    }
    lua_sethook(state, BudgetHook, LUA_MASKCOUNT, 1);
    if (state != vm->GetState())
        lua_sethook(vm->GetState(), BudgetHook, LUA_MASKCOUNT, 1);
    luaL_where(state, 0);
    lua_pushfstring(state, "script stopped: it ran longer than %d ms", static_cast<int>(budget.GetTimeout()));
    lua_concat(state, 2);
    lua_error(state);
}

// Removes fields of the table at the top of the stack.
static void RemoveFields(lua_State* state, std::initializer_list<const char*> names)
{
    for (const char* name : names)
    {
        lua_pushnil(state);
        lua_setfield(state, -2, name);
    }
}

CLuaScripting::CLuaScripting(CScripting* scripting) : CScriptingVM(scripting)
{
    m_pState = lua_newstate(Allocate, this);
    lua_atpanic(m_pState, Panic);
    *static_cast<CLuaScripting**>(lua_getextraspace(m_pState)) = this;
    m_pHandle = Strong<CLuaStateHandle>::Adopt(new CLuaStateHandle(m_pState));
    OpenLibraries();

    lua_newtable(m_pState); // object address -> wrapper; weak values drop a wrapper before its finaliser
    lua_createtable(m_pState, 0, 1);
    lua_pushliteral(m_pState, "v");
    lua_setfield(m_pState, -2, "__mode");
    lua_setmetatable(m_pState, -2);
    m_iWrapperCache = luaL_ref(m_pState, LUA_REGISTRYINDEX);

    lua_sethook(m_pState, BudgetHook, LUA_MASKCOUNT, kBudgetHookInstructions);
    lua_gc(m_pState, LUA_GCCOLLECT, 0);
}

CLuaScripting::~CLuaScripting()
{
    // Environments and functions that outlive the state (held by native code) must not touch it.
    for (CLuaScriptEnvironment* environment : std::unordered_set<CLuaScriptEnvironment*>(m_Environments))
        environment->Detach();
    m_Environments.clear();
    m_pHandle->Close();
    lua_close(m_pState); // finalises every wrapper, releasing its object
}

void CLuaScripting::OpenLibraries()
{
    luaL_requiref(m_pState, "_G", luaopen_base, 1);
    RemoveFields(m_pState, {"dofile", "loadfile", "load", "print"});
    lua_pop(m_pState, 1);
    const luaL_Reg libraries[] = {
        {LUA_TABLIBNAME, luaopen_table}, {LUA_STRLIBNAME, luaopen_string},   {LUA_UTF8LIBNAME, luaopen_utf8},
        {LUA_MATHLIBNAME, luaopen_math}, {LUA_COLIBNAME, luaopen_coroutine}, {LUA_DBLIBNAME, luaopen_debug},
    };
    for (const luaL_Reg& library : libraries)
    {
        luaL_requiref(m_pState, library.name, library.func, 1);
        lua_pop(m_pState, 1);
    }
    luaL_requiref(m_pState, LUA_OSLIBNAME, luaopen_os, 1);
    RemoveFields(m_pState, {"execute", "getenv", "remove", "rename", "tmpname"});
    lua_pop(m_pState, 1);
    luaL_requiref(m_pState, LUA_IOLIBNAME, luaopen_io, 1);
    RemoveFields(m_pState, {"lines", "open", "popen", "tmpfile"});
    lua_pop(m_pState, 1);
}

bool CLuaScripting::DefineClasses()
{
    return DefineClassTree(GetScripting()->GetGlobal(),
                           [this](ReflectedClass* reflectedClass)
                           {
                               DefineClass(reflectedClass);
                               return true;
                           });
}

void CLuaScripting::CollectGarbage()
{
    lua_gc(m_pState, LUA_GCCOLLECT, 0);
}

int64_t CLuaScripting::GetMemoryBytes()
{
    return static_cast<int64_t>(lua_gc(m_pState, LUA_GCCOUNT, 0)) * 1024 + lua_gc(m_pState, LUA_GCCOUNTB, 0);
}

CScriptEnvironment* CLuaScripting::CreateEnvironment(const char* name)
{
    CLuaScriptEnvironment* environment = new CLuaScriptEnvironment(this, name);
    if (!environment->Create())
    {
        environment->Destroy();
        return nullptr;
    }
    return environment;
}

CArgument* CLuaScripting::CreateArgumentFor(CLuaScriptEnvironment* environment, lua_State* state, int index)
{
    CArgument* value;
    {
        CScriptEntryScope<CLuaScriptEnvironment> entry(m_RunningEnvironments, environment, nullptr);
        value = CreateArgument(state, index);
    }
    if (!GetScripting()->GetBudget().IsRunning())
        lua_sethook(state, BudgetHook, LUA_MASKCOUNT, kBudgetHookInstructions);
    if (m_RunningEnvironments.IsEmpty())
        m_Frames.Reset(); // frames left behind by a Lua error raised inside a native call
    return value;
}

// Message handler of every protected entry: the message with the stack traceback appended.
static int AddTraceback(lua_State* state)
{
    const char* message = lua_tostring(state, 1);
    if (!message)
        message = lua_pushfstring(state, "(error object is a %s value)", luaL_typename(state, 1));
    luaL_traceback(state, state, message, 1);
    return 1;
}

bool CLuaScripting::Call(CLuaScriptEnvironment* environment, int argumentCount, int resultCount)
{
    lua_State* state = m_pState;
    int functionIndex = lua_gettop(state) - argumentCount;
    lua_pushcfunction(state, AddTraceback);
    lua_insert(state, functionIndex);

    int status;
    {
        CScriptEntryScope<CLuaScriptEnvironment> entry(m_RunningEnvironments, environment,
                                                       &GetScripting()->GetBudget());
        status = lua_pcall(state, argumentCount, resultCount, functionIndex);
        if (status == LUA_ERRMEM && environment->IsOverMemoryBudget()) // reported while the entry holds it
        {
            LogScriptError(environment->GetName(),
                           "not enough memory: the resource's scripts hold more than the script memory limit of " +
                               std::to_string(GetScripting()->GetMemoryBudget().GetLimitMegabytes()) + " MB");
            lua_pop(state, 1);
        }
        else if (status != LUA_OK)
        {
            size_t length = 0;
            const char* report = lua_tolstring(state, -1, &length);
            LogScriptError(environment->GetName(), std::string(report ? report : "", length));
            lua_pop(state, 1);
        }
    }
    if (!GetScripting()->GetBudget().IsRunning())
        lua_sethook(state, BudgetHook, LUA_MASKCOUNT, kBudgetHookInstructions);
    if (m_RunningEnvironments.IsEmpty())
        m_Frames.Reset(); // frames left behind by a Lua error raised inside a native call
    lua_remove(state, functionIndex);
    return status == LUA_OK;
}

} // namespace Tarnwell3D
