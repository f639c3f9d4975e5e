// Templates that turn an element class's getters and setters into the native functions of its
// script properties, so each member of the "gta" classes is one line where it is registered.
// The user pointer of each is the CGTAServerManager; the receiver is checked to be a live element
// of the class registered for Type. Main thread only.
#pragma once

#include <cmath>
#include <type_traits>

#include "Engine/Mathematics/Matrix4x4.h"
#include "Server/ElementArguments.h"
#include "Server/GTAServerManager.h"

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

inline void Put(Tarnwell3D::CNativeState* pState, bool bValue)
{
    pState->ReturnBoolean(bValue);
}
template <typename N> std::enable_if_t<std::is_arithmetic_v<N>> Put(Tarnwell3D::CNativeState* pState, N Value)
{
    pState->ReturnNumber(Value);
}
inline void Put(Tarnwell3D::CNativeState* pState, const Tarnwell3D::CVector3D& Value)
{
    pState->ReturnVector3D(Value);
}
inline void Put(Tarnwell3D::CNativeState* pState, const Tarnwell3D::CMatrix4x4& Value)
{
    pState->ReturnMatrix4x4(Value);
}

// Each reads the value a property write was given; false after the argument error.
inline bool Take(Tarnwell3D::CNativeState* pState, bool& bValue)
{
    return pState->CheckBoolean(0, bValue);
}
template <typename N> std::enable_if_t<std::is_arithmetic_v<N>, bool> Take(Tarnwell3D::CNativeState* pState, N& Value)
{
    if (!pState->CheckNumber(0, Value))
        return false;
    if constexpr (std::is_floating_point_v<N>)
        return std::isfinite(Value) || pState->Error("A finite number is expected");
    return true;
}
inline bool Take(Tarnwell3D::CNativeState* pState, Tarnwell3D::CVector3D& Value)
{
    return pState->CheckVector3D(0, Value) &&
           ((std::isfinite(Value.x) && std::isfinite(Value.y) && std::isfinite(Value.z)) ||
            pState->Error("A vector of finite numbers is expected"));
}
inline bool Take(Tarnwell3D::CNativeState* pState, Tarnwell3D::CMatrix4x4& Value)
{
    return pState->CheckMatrix4x4(0, Value);
}

// A property read: the member's value.
template <typename T, int32_t Type, auto Getter> bool FunctionGet(Tarnwell3D::CNativeState* pState, int, void* pUser)
{
    T* pElement;
    if (!GetThis<T, Type>(pState, pUser, &pElement))
        return false;
    Put(pState, (pElement->*Getter)());
    return true;
}

// A property write: the member's setter with the value read as V.
template <typename T, int32_t Type, typename V, auto Setter>
bool FunctionSet(Tarnwell3D::CNativeState* pState, int, void* pUser)
{
    T* pElement;
    std::decay_t<V> Value;
    if (!GetThis<T, Type>(pState, pUser, &pElement) || !Take(pState, Value))
        return false;
    (pElement->*Setter)(Value);
    return true;
}
} // namespace ElementMembers
