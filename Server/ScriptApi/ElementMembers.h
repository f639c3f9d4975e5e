// Templates that turn an element's or a client's getters and setters into the native functions of
// its script properties, so each such member of "Element", "Client" and the "gta" classes is one
// line where it is registered. The
// values go through the one marshalling set (ScriptApi/Marshalling.h).
// The user pointer of each is the CGTAServerManager; the receiver is checked to be a live element
// of the class registered for Type. Main thread only.
#pragma once

#include <type_traits>

#include "Server/ScriptApi/ElementArguments.h"
#include "Server/World/GTAServerManager.h"
#include "Server/ScriptApi/Marshalling.h"

namespace ElementMembers
{
inline CGTAServerManager* Manager(void* pUser)
{
    return static_cast<CGTAServerManager*>(pUser);
}

// The receiver as a live element of the class registered for Type; false after the script error.
template <typename T, int32_t Type> bool GetThis(Tarnwell3D::CNativeState* pState, void* pUser, T** ppElement)
{
    return ElementArguments::GetThis(pState, Manager(pUser)->GetElementClass(Type), ppElement);
}

using ScriptMarshalling::Put;
using ScriptMarshalling::Take;

// How a member finds its receiver: the script's receiver as a live T; false after the script error.
template <typename T> using Receiver = bool (*)(Tarnwell3D::CNativeState*, void*, T**);

// A property read through any receiver lookup: the member's value.
template <typename T, Receiver<T> FindThis, auto Getter> bool Get(Tarnwell3D::CNativeState* pState, int, void* pUser)
{
    T* pThis = nullptr;
    if (!FindThis(pState, pUser, &pThis))
        return false;
    Put(pState, (pThis->*Getter)());
    return true;
}

// A property write through any receiver lookup: the member's setter with the value read as V.
template <typename T, Receiver<T> FindThis, typename V, auto Setter>
bool Set(Tarnwell3D::CNativeState* pState, int, void* pUser)
{
    T* pThis = nullptr;
    std::decay_t<V> Value{};
    if (!FindThis(pState, pUser, &pThis) || !Take(pState, 0, Value))
        return false;
    (pThis->*Setter)(Value);
    return true;
}

// The same for an element of the class registered for Type.
template <typename T, int32_t Type, auto Getter> bool FunctionGet(Tarnwell3D::CNativeState* pState, int, void* pUser)
{
    return Get<T, GetThis<T, Type>, Getter>(pState, 0, pUser);
}
template <typename T, int32_t Type, typename V, auto Setter>
bool FunctionSet(Tarnwell3D::CNativeState* pState, int, void* pUser)
{
    return Set<T, GetThis<T, Type>, V, Setter>(pState, 0, pUser);
}
} // namespace ElementMembers
