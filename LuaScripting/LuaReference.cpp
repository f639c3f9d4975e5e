// Registry references that survive the state being closed before them.
#include "LuaScripting/LuaReference.h"

namespace Tarnwell3D
{

// Keeps one Lua value alive through a registry slot (luaL_ref) of a state reached through a shared
// handle. Clear and IsEmpty check that the state is still open before touching it. Copy pushes the
// other's value and references it again, so the two holders own separate slots, and Clone relies
// on this.
void CLuaStrongReference::Set(CLuaStateHandle* handle, lua_State* state, int index)
{
    Clear();
    lua_pushvalue(state, index);
    // luaL_ref pops the copy pushed above, so the caller's stack is unchanged.
    m_iReference = luaL_ref(state, LUA_REGISTRYINDEX);
    m_pHandle = handle;
}

bool CLuaStrongReference::Push(lua_State* state) const
{
    if (IsEmpty())
    {
        lua_pushnil(state);
        return false;
    }
    lua_rawgeti(state, LUA_REGISTRYINDEX, m_iReference);
    return true;
}

void CLuaStrongReference::Clear()
{
    // LUA_REFNIL stands for a nil value and owns no slot, so there is nothing to unref.
    if (m_pHandle && m_pHandle->GetState() && m_iReference != LUA_NOREF && m_iReference != LUA_REFNIL)
        luaL_unref(m_pHandle->GetState(), LUA_REGISTRYINDEX, m_iReference);
    m_iReference = LUA_NOREF;
    m_pHandle.Reset();
}

void CLuaStrongReference::Copy(const CLuaStrongReference& other, lua_State* state)
{
    if (other.IsEmpty())
    {
        Clear();
        return;
    }
    other.Push(state);
    Set(other.m_pHandle, state, -1);
    lua_pop(state, 1);
}

CArgument* CArgumentLuaRef::Clone() const
{
    CArgumentLuaRef* copy = new CArgumentLuaRef();
    if (!m_Reference.IsEmpty())
        copy->m_Reference.Copy(m_Reference, m_Reference.GetHandle()->GetState());
    return copy;
}

} // namespace Tarnwell3D
