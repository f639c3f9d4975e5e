// Templates that turn an element class's getters and setters into the native functions of its
// script properties, so each member of the "gta" classes is one line where it is registered. The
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

// A property read: the member's value.
template <typename T, int32_t Type, auto Getter> bool FunctionGet(Tarnwell3D::CNativeState* pState, int, void* pUser)
{
    T* pElement = nullptr;
    if (!GetThis<T, Type>(pState, pUser, &pElement))
        return false;
    Put(pState, (pElement->*Getter)());
    return true;
}

// A property write: the member's setter with the value read as V.
template <typename T, int32_t Type, typename V, auto Setter>
bool FunctionSet(Tarnwell3D::CNativeState* pState, int, void* pUser)
{
    T* pElement = nullptr;
    std::decay_t<V> Value{};
    if (!GetThis<T, Type>(pState, pUser, &pElement) || !Take(pState, 0, Value))
        return false;
    (pElement->*Setter)(Value);
    return true;
}
} // namespace ElementMembers
