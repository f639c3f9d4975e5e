// The one set of conversions between script values and the server's member types, for every
// property and function of the script interface: Put returns a value to the script, Take reads
// the argument at an index. Every floating-point number and every vector Take accepts is finite,
// so no property can store a NaN or an infinity that would then travel to every client. Main
// thread only, inside a native call.
#pragma once

#include <cmath>
#include <cstddef>
#include <string>
#include <type_traits>

#include "Engine/Mathematics/Matrix4x4.h"
#include "Engine/Native.h"

namespace ScriptMarshalling
{
inline void Put(Tarnwell3D::CNativeState* pState, bool bValue)
{
    pState->ReturnBoolean(bValue);
}
template <typename N> std::enable_if_t<std::is_arithmetic_v<N>> Put(Tarnwell3D::CNativeState* pState, N Value)
{
    pState->ReturnNumber(Value);
}
// Enumerations travel as their number.
template <typename E> std::enable_if_t<std::is_enum_v<E>> Put(Tarnwell3D::CNativeState* pState, E Value)
{
    pState->ReturnNumber(static_cast<int32_t>(Value));
}
// Elements, clients and resources travel as their script object; null when there is none.
inline void Put(Tarnwell3D::CNativeState* pState, Tarnwell3D::CBaseObject* pObject)
{
    pState->ReturnObject(pObject);
}
inline void Put(Tarnwell3D::CNativeState* pState, const std::string& Value)
{
    pState->ReturnString(Value.c_str(), Value.size());
}
inline void Put(Tarnwell3D::CNativeState* pState, const Tarnwell3D::CVector3D& Value)
{
    pState->ReturnVector3D(Value);
}
inline void Put(Tarnwell3D::CNativeState* pState, const Tarnwell3D::CMatrix4x4& Value)
{
    pState->ReturnMatrix4x4(Value);
}

// Each reads the argument at Index; false after the argument error.
inline bool Take(Tarnwell3D::CNativeState* pState, size_t Index, bool& bValue)
{
    return pState->CheckBoolean(Index, bValue);
}
template <typename N>
std::enable_if_t<std::is_arithmetic_v<N>, bool> Take(Tarnwell3D::CNativeState* pState, size_t Index, N& Value)
{
    if (!pState->CheckNumber(Index, Value))
        return false;
    if constexpr (std::is_floating_point_v<N>)
        return std::isfinite(Value) || pState->Error("A finite number is expected");
    return true;
}
inline bool Take(Tarnwell3D::CNativeState* pState, size_t Index, Tarnwell3D::CVector3D& Value)
{
    return pState->CheckVector3D(Index, Value) &&
           ((std::isfinite(Value.x) && std::isfinite(Value.y) && std::isfinite(Value.z)) ||
            pState->Error("A vector of finite numbers is expected"));
}
inline bool Take(Tarnwell3D::CNativeState* pState, size_t Index, Tarnwell3D::CMatrix4x4& Value)
{
    return pState->CheckMatrix4x4(Index, Value);
}
} // namespace ScriptMarshalling
