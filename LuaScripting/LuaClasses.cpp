// The reflection tree in Lua: class tables, wrappers of native objects, native calls through the
// frame of CNativeState, and namespace tables with their properties.
#include "LuaScripting/LuaScripting.h"

#include <string>

#include "LuaScripting/LuaEnvironment.h"
#include "LuaScripting/LuaPusher.h"
#include "Scripting/NativeCall.h"
#include "Scripting/WrapperLink.h"

namespace Tarnwell3D
{

namespace
{

// A wrapper is a full userdata of this exact size carrying this tag; that, not its metatable
// (which debug.setmetatable could swap), is how the binding recognises one.
constexpr uint32_t kWrapperTag = 0x57524150; // "WRAP"

struct tLuaWrapper
{
    uint32_t m_Tag;
    CWrapperLink m_Link; // built in place in the userdata; unlinked by the finaliser
};

// How a native closure treats its Lua arguments.
enum eCallMode
{
    CALL_PLAIN = 0,       // every argument is an argument
    CALL_THIS = 1,        // the first argument is the receiver
    CALL_CONSTRUCTOR = 2, // the first argument is the class table (the __call of its metatable)
};

// The one upvalue of a native closure: what to call and how.
struct tNativeBinding
{
    const ScriptFunction* m_pFunction;
    void* m_pUser;
    int m_Mode; // an eCallMode
};

// The per-class record kept in the class's per-binding table: the class table's registry reference.
struct tLuaClassRecord
{
    int m_iTable;
};

void DeleteClassRecord(void* record)
{
    delete static_cast<tLuaClassRecord*>(record); // the registry entry goes with the state
}

tLuaWrapper* ToWrapper(lua_State* state, int index)
{
    if (lua_type(state, index) != LUA_TUSERDATA || lua_rawlen(state, index) != sizeof(tLuaWrapper))
        return nullptr;
    auto* wrapper = static_cast<tLuaWrapper*>(lua_touserdata(state, index));
    return wrapper->m_Tag == kWrapperTag ? wrapper : nullptr;
}

// Finaliser of every wrapper; idempotent, so a finaliser run twice (or by a script) is harmless.
int FinaliseWrapper(lua_State* state)
{
    if (tLuaWrapper* wrapper = ToWrapper(state, 1))
        wrapper->m_Link.Unlink();
    return 0;
}

// Reads a simple value (nil, boolean, number, string, a wrapper of an object or vector) for a
// fast native frame; false for anything else. A string stays valid while it is on the stack.
// Integers, the common case, are told apart before the type switch.
inline bool ReadFastArgument(CLuaScripting* vm, lua_State* state, int index, tNativeValue& value)
{
    if (lua_isinteger(state, index))
    {
        value.SetScriptInteger(lua_tointeger(state, index));
        return true;
    }
    switch (lua_type(state, index))
    {
    case LUA_TNIL:
    case LUA_TNONE:
        value.SetNull();
        return true;
    case LUA_TBOOLEAN:
        value.Set(lua_toboolean(state, index) != 0);
        return true;
    case LUA_TLIGHTUSERDATA:
        value.m_Type = ARGUMENT_UNDEFINED;
        return true;
    case LUA_TNUMBER:
        value.Set(lua_tonumber(state, index));
        return true;
    case LUA_TSTRING:
    {
        size_t length = 0;
        const char* text = lua_tolstring(state, index, &length);
        value.SetString(text, length);
        return true;
    }
    case LUA_TUSERDATA:
        return CLuaScripting::IsWrapper(state, index) &&
               value.SetObject(CLuaScripting::ToObject(state, index), vm->GetScripting());
    default:
        return false; // tables, functions, threads: boxed
    }
}

// How the shared native call reads Lua arguments and pushes the result.
class CLuaNativeAdapter
{
public:
    CLuaNativeAdapter(CLuaScripting* vm, lua_State* state, int first, int last)
        : m_pVM(vm), m_pState(state), m_First(first), m_Last(last)
    {
    }

    bool ReadFast(size_t index, tNativeValue& value)
    {
        return ReadFastArgument(m_pVM, m_pState, m_First + static_cast<int>(index), value);
    }
    bool ReadBoxed(CArgumentArray& arguments)
    {
        for (int index = m_First; index <= m_Last; ++index)
        {
            CArgument* value = m_pVM->CreateArgument(m_pState, index);
            if (!value)
                return false;
            arguments.Append(value);
        }
        return true;
    }
    eNativeResult Push(CNativeState& nativeState) { return PushNativeResult(m_pVM, nativeState, m_pState); }

private:
    CLuaScripting* m_pVM;
    lua_State* m_pState;
    int m_First;
    int m_Last;
};

// Calls a native function with the Lua arguments from `first` to `last` and `self` as `this`.
// C++ objects live only inside the inner scope: a Lua error unwinds with longjmp, so it is raised
// after they are gone.
int CallNative(lua_State* state, const ScriptFunction* function, void* user, CBaseObject* self, int first, int last)
{
    CLuaScripting* vm = CLuaScripting::FromState(state);
    eNativeResult result;
    {
        tNativeCall call(function, user, self, vm->GetScripting(), vm->GetRunningEnvironment(),
                         static_cast<size_t>(last >= first ? last - first + 1 : 0));
        CLuaNativeAdapter adapter(vm, state, first, last);
        result = CallNativeFunction(call, vm->GetFrames(), adapter);
    }
    if (result != NATIVERESULT_FAILED)
        return result == NATIVERESULT_PUSHED ? 1 : 0;
    return luaL_error(state, "%s", g_szError);
}

int NativeClosure(lua_State* state)
{
    auto* binding = static_cast<const tNativeBinding*>(lua_touserdata(state, lua_upvalueindex(1)));
    CBaseObject* self = binding->m_Mode == CALL_THIS ? CLuaScripting::ToObject(state, 1) : nullptr;
    return CallNative(state, binding->m_pFunction, binding->m_pUser, self, binding->m_Mode == CALL_PLAIN ? 1 : 2,
                      lua_gettop(state));
}

// Pushes a native closure; scripts cannot reach its upvalue (the debug functions refuse).
void PushNativeClosure(lua_State* state, const ScriptFunction* function, void* user, eCallMode mode)
{
    auto* binding = static_cast<tNativeBinding*>(lua_newuserdata(state, sizeof(tNativeBinding)));
    *binding = {function, user, mode};
    lua_pushcclosure(state, NativeClosure, 1);
}

// The property of that name on the class or an ancestor, or null (without an error text).
const ReflectedProperty* FindClassProperty(const ReflectedClass* reflectedClass, const char* name)
{
    for (; reflectedClass; reflectedClass = reflectedClass->GetParent())
        if (const ReflectedProperty* property = reflectedClass->FindOwnProperty(name))
            return property;
    return nullptr;
}

// __index of a wrapper: a property through its getter, else the class table's field (methods).
// Upvalues: the class, the class table.
int IndexWrapper(lua_State* state)
{
    auto* reflectedClass = static_cast<const ReflectedClass*>(lua_touserdata(state, lua_upvalueindex(1)));
    if (lua_type(state, 2) == LUA_TSTRING)
        if (const ReflectedProperty* property = FindClassProperty(reflectedClass, lua_tostring(state, 2)))
            return CallNative(state, &property->m_Getter, property->m_pUser, CLuaScripting::ToObject(state, 1), 1, 0);
    lua_settop(state, 2);
    lua_rawget(state, lua_upvalueindex(2));
    return 1;
}

// __newindex of a wrapper: only properties with a setter can be assigned.
int NewIndexWrapper(lua_State* state)
{
    auto* reflectedClass = static_cast<const ReflectedClass*>(lua_touserdata(state, lua_upvalueindex(1)));
    const char* name = lua_type(state, 2) == LUA_TSTRING ? lua_tostring(state, 2) : nullptr;
    const ReflectedProperty* property = name ? FindClassProperty(reflectedClass, name) : nullptr;
    if (!property)
        return luaL_error(state, "property '%s' not found", name ? name : luaL_typename(state, 2));
    if (property->IsReadOnly())
        return luaL_error(state, "property '%s' readonly", name);
    return CallNative(state, &property->m_Setter, property->m_pUser, CLuaScripting::ToObject(state, 1), 3, 3);
}

// is_a(object, class table): whether the object's class is that class or derives from it.
int WrapperIsA(lua_State* state)
{
    CLuaScripting* vm = CLuaScripting::FromState(state);
    CBaseObject* object = CLuaScripting::ToObject(state, 1);
    ReflectedClass* objectClass = object ? object->GetReflectedClass() : nullptr;
    ReflectedClass* other = vm->ToClass(state, 2);
    lua_pushboolean(state, objectClass && other && objectClass->IsA(other));
    return 1;
}

// __index and __newindex of a namespace table: its properties. Upvalues: the namespace and
// whether unknown keys may be stored (the environment table holds the scripts' own globals).
int IndexNamespace(lua_State* state)
{
    auto* reflectedNamespace = static_cast<ReflectedNamespace*>(lua_touserdata(state, lua_upvalueindex(1)));
    if (lua_type(state, 2) == LUA_TSTRING)
        if (const ReflectedProperty* property = reflectedNamespace->FindOwnProperty(lua_tostring(state, 2)))
            return CallNative(state, &property->m_Getter, property->m_pUser, nullptr, 1, 0);
    lua_pushnil(state);
    return 1;
}

int NewIndexNamespace(lua_State* state)
{
    auto* reflectedNamespace = static_cast<ReflectedNamespace*>(lua_touserdata(state, lua_upvalueindex(1)));
    bool storesUnknown = lua_toboolean(state, lua_upvalueindex(2));
    const char* name = lua_type(state, 2) == LUA_TSTRING ? lua_tostring(state, 2) : nullptr;
    const ReflectedProperty* property = name ? reflectedNamespace->GetProperty(name) : nullptr;
    if (!property)
    {
        if (!storesUnknown)
            return luaL_error(state, "property '%s' not found", name ? name : luaL_typename(state, 2));
        lua_settop(state, 3);
        lua_rawset(state, 1);
        return 0;
    }
    if (property->IsReadOnly())
        return luaL_error(state, "property '%s' readonly", name);
    return CallNative(state, &property->m_Setter, property->m_pUser, nullptr, 3, 3);
}

// Sets t[name] = v for the table at `table` and the value on top (popped).
void SetField(lua_State* state, int table, const char* name)
{
    lua_setfield(state, table, name);
}

} // namespace

bool CLuaScripting::IsWrapper(lua_State* state, int index)
{
    return ToWrapper(state, index) != nullptr;
}

CBaseObject* CLuaScripting::ToObject(lua_State* state, int index)
{
    tLuaWrapper* wrapper = ToWrapper(state, index);
    return wrapper ? wrapper->m_Link.Get() : nullptr;
}

void CLuaScripting::PushNativeClosure(const ScriptFunction* function, void* user, bool thisCall)
{
    Tarnwell3D::PushNativeClosure(m_pState, function, user, thisCall ? CALL_THIS : CALL_PLAIN);
}

void CLuaScripting::PublishFunctions(const ReflectedMembers& members, int table, bool thisCall)
{
    for (const std::unique_ptr<ReflectedFunction>& function : members.GetFunctions())
    {
        PushNativeClosure(&function->m_Function, function->m_pUser, thisCall);
        SetField(m_pState, table, function->GetName());
    }
    for (const auto& alias : members.GetFunctionAliases())
    {
        PushNativeClosure(&alias.second->m_Function, alias.second->m_pUser, thisCall);
        SetField(m_pState, table, alias.first.c_str());
    }
}

void CLuaScripting::DefineClass(ReflectedClass* reflectedClass)
{
    if (reflectedClass->m_UserData.GetUserData(GetId()))
        return;
    lua_State* state = m_pState;
    luaL_checkstack(state, 8, "defining a class");
    lua_newtable(state);
    int table = lua_gettop(state);
    if (ReflectedClass* parent = reflectedClass->GetParent())
    {
        PushClassTable(parent, state);
        lua_pushnil(state);
        while (lua_next(state, -2))
        {
            lua_pushvalue(state, -2);
            lua_insert(state, -2);
            lua_rawset(state, table);
        }
        SetField(state, table, "_base");
    }
    lua_pushstring(state, reflectedClass->GetName());
    SetField(state, table, "__name");
    lua_pushcfunction(state, FinaliseWrapper);
    SetField(state, table, "__gc");
    lua_pushcfunction(state, WrapperIsA);
    SetField(state, table, "is_a");
    lua_pushlightuserdata(state, reflectedClass);
    lua_pushvalue(state, table);
    lua_pushcclosure(state, IndexWrapper, 2);
    SetField(state, table, "__index");
    lua_pushlightuserdata(state, reflectedClass);
    lua_pushcclosure(state, NewIndexWrapper, 1);
    SetField(state, table, "__newindex");
    if (!reflectedClass->m_ToString.IsEmpty())
    {
        PushNativeClosure(&reflectedClass->m_ToString.m_Function, reflectedClass->m_ToString.m_pUser, true);
        SetField(state, table, "__tostring");
    }
    PublishFunctions(*reflectedClass, table, true);
    if (!reflectedClass->m_Constructor.IsEmpty())
    {
        lua_createtable(state, 0, 1); // Vec3(1, 2, 3) calls the class table
        Tarnwell3D::PushNativeClosure(state, &reflectedClass->m_Constructor.m_Function,
                                      reflectedClass->m_Constructor.m_pUser, CALL_CONSTRUCTOR);
        SetField(state, -2, "__call");
        lua_setmetatable(state, table);
    }
    m_ClassesByTable[lua_topointer(state, table)] = reflectedClass;
    auto* record = new tLuaClassRecord{luaL_ref(state, LUA_REGISTRYINDEX)};
    if (!reflectedClass->m_UserData.AddUserData(GetId(), record, DeleteClassRecord))
        delete record;
}

void CLuaScripting::PushClassTable(ReflectedClass* reflectedClass, lua_State* state)
{
    DefineClass(reflectedClass); // on the main thread's stack, which it leaves as it was
    auto* record = static_cast<tLuaClassRecord*>(reflectedClass->m_UserData.GetUserData(GetId()));
    if (record)
        lua_rawgeti(state, LUA_REGISTRYINDEX, record->m_iTable); // the registry is shared by every thread
    else
        lua_pushnil(state);
}

ReflectedClass* CLuaScripting::ToClass(lua_State* state, int index) const
{
    if (lua_type(state, index) != LUA_TTABLE)
        return nullptr;
    auto found = m_ClassesByTable.find(lua_topointer(state, index));
    return found == m_ClassesByTable.end() ? nullptr : found->second;
}

void CLuaScripting::PushObject(CBaseObject* object, lua_State* state)
{
    ReflectedClass* reflectedClass = object ? object->GetReflectedClass() : nullptr;
    if (!reflectedClass || object->IsObliterating() || !lua_checkstack(state, 6))
    {
        lua_pushnil(state);
        return;
    }
    lua_rawgeti(state, LUA_REGISTRYINDEX, m_iWrapperCache);
    lua_pushlightuserdata(state, object);
    lua_rawget(state, -2);
    tLuaWrapper* cached = ToWrapper(state, -1);
    if (cached && cached->m_Link.Get() == object) // the address may have been reused by a new object
    {
        lua_remove(state, -2);
        return;
    }
    lua_pop(state, 1);
    auto* wrapper = static_cast<tLuaWrapper*>(lua_newuserdata(state, sizeof(tLuaWrapper)));
    wrapper->m_Tag = kWrapperTag;
    new (&wrapper->m_Link) CWrapperLink(object);
    PushClassTable(reflectedClass, state);
    lua_setmetatable(state, -2);
    lua_pushlightuserdata(state, object);
    lua_pushvalue(state, -2);
    lua_rawset(state, -4);
    lua_remove(state, -2);
}

void CLuaScripting::RegisterNamespace(ReflectedNamespace* reflectedNamespace, int tableIndex)
{
    lua_State* state = m_pState;
    int table = lua_absindex(state, tableIndex);
    luaL_checkstack(state, 6, "publishing a namespace");
    PublishFunctions(*reflectedNamespace, table, false);
    for (const std::unique_ptr<ReflectedClass>& reflectedClass : reflectedNamespace->GetClasses())
    {
        PushClassTable(reflectedClass.get(), state);
        SetField(state, table, reflectedClass->GetName());
    }
    for (const std::unique_ptr<ReflectedNamespace>& child : reflectedNamespace->GetNamespaces())
    {
        lua_newtable(state);
        RegisterNamespace(child.get(), -1);
        if (child->GetAlias()[0])
        {
            lua_pushvalue(state, -1);
            SetField(state, table, child->GetAlias());
        }
        SetField(state, table, child->GetName());
    }
    bool isEnvironment = reflectedNamespace == GetScripting()->GetGlobal();
    if (!reflectedNamespace->GetProperties().empty())
    {
        lua_createtable(state, 0, 2);
        lua_pushlightuserdata(state, reflectedNamespace);
        lua_pushcclosure(state, IndexNamespace, 1);
        SetField(state, -2, "__index");
        lua_pushlightuserdata(state, reflectedNamespace);
        lua_pushboolean(state, isEnvironment);
        lua_pushcclosure(state, NewIndexNamespace, 2);
        SetField(state, -2, "__newindex");
        lua_setmetatable(state, table);
    }
}

} // namespace Tarnwell3D
