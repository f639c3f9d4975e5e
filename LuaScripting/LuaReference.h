// Holding Lua values from native code. CLuaStateHandle is shared by everything that keeps a
// registry reference and reads null once the engine has closed its state, so a reference
// released late (by native code after shutdown) touches nothing. CLuaStrongReference is one
// registry reference; CArgumentLuaRef carries a Lua value that has no other kind.
// Main thread only; the handle's count is atomic like every reference count.
#pragma once

#include <lua.hpp>

#include "Engine/Arguments.h"

namespace Tarnwell3D
{

class CLuaStateHandle : public CRefCounted
{
public:
    explicit CLuaStateHandle(lua_State* state) : m_pState(state) {}
    // Null once the state is closed.
    lua_State* GetState() const { return m_pState; }
    void Close() { m_pState = nullptr; }

private:
    lua_State* m_pState;
};

class CLuaStrongReference
{
public:
    CLuaStrongReference() = default;
    CLuaStrongReference(const CLuaStrongReference&) = delete;
    CLuaStrongReference& operator=(const CLuaStrongReference&) = delete;
    ~CLuaStrongReference() { Clear(); }

    // Replaces the held value by the value at `index` of `state` (the stack is left as it was).
    void Set(CLuaStateHandle* handle, lua_State* state, int index);
    // Pushes the held value; nil when empty or when the state is gone (then false).
    bool Push(lua_State* state) const;
    // Releases the registry reference.
    void Clear();
    // Takes a second reference to the other's value.
    void Copy(const CLuaStrongReference& other, lua_State* state);

    bool IsEmpty() const { return m_iReference == LUA_NOREF || !m_pHandle || !m_pHandle->GetState(); }
    CLuaStateHandle* GetHandle() const { return m_pHandle; }

private:
    Strong<CLuaStateHandle> m_pHandle;
    int m_iReference = LUA_NOREF;
};

class CArgumentLuaRef : public CArgument
{
public:
    CArgumentLuaRef() : CArgument(ARGUMENT_LUAREF) {}

    CLuaStrongReference& GetReference() { return m_Reference; }
    const CLuaStrongReference& GetReference() const { return m_Reference; }
    // A second reference to the same Lua value (an empty holder once the state is gone).
    CArgument* Clone() const override;

private:
    CLuaStrongReference m_Reference;
};

} // namespace Tarnwell3D
