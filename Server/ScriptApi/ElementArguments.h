// Reading elements and clients out of a script call, and the wire limits scripts must respect.
// Every element function reads its receiver and element arguments through these, so none acts
// on an element that was destroyed or that is of another class. Main thread only.
#pragma once

#include <cstddef>

#include "Engine/Native.h"
#include "Engine/Reflection.h"
#include "Multiplayer/DataMap.h"
#include "Multiplayer/NetMachine.h"
#include "Multiplayer/NetObject.h"

namespace ElementArguments
{
// Longest element name and data key a script may set: both travel in uint16-sized records.
constexpr size_t kMaxNameLength = 255;
constexpr size_t kMaxDataKeyLength = 255;
// The wire size all of one element's or client's data may take, leaving room for the rest of
// the element's create record (at most 65535 bytes).
constexpr size_t kMaxDataBytes = 32768;

// Registered once and gone for good.
inline bool IsDestroyed(const CNetObject* pElement)
{
    return pElement->HasFlag(NETOBJECT_DELETING) && !pElement->HasFlag(NETOBJECT_REGISTERED);
}

// An element of the class (and of the C++ kind T) that has not been destroyed, or, with bAllowNull,
// null. False after the script error.
template <typename T>
bool FromObject(Tarnwell3D::CNativeState* pState, Tarnwell3D::CBaseObject* pObject, Tarnwell3D::ReflectedClass* pClass,
                const char* pszWhere, T** ppElement)
{
    T* pElement = dynamic_cast<T*>(pObject);
    if (pElement == nullptr)
        return pState->Error("%s expected for %s", pClass ? pClass->GetName() : "Element", pszWhere);
    if constexpr (std::is_base_of_v<CNetObject, T>)
    {
        if (IsDestroyed(pElement))
            return pState->Error("The element given for %s has been destroyed", pszWhere);
    }
    else
    {
        if (!pElement->IsPresent())
            return pState->Error("The client given for %s has left", pszWhere);
    }
    *ppElement = pElement;
    return true;
}

template <typename T> bool GetThis(Tarnwell3D::CNativeState* pState, Tarnwell3D::ReflectedClass* pClass, T** ppElement)
{
    Tarnwell3D::CBaseObject* pObject = nullptr;
    return pState->GetThis(pClass, &pObject) && FromObject(pState, pObject, pClass, "'this'", ppElement);
}

template <typename T>
bool GetArgument(Tarnwell3D::CNativeState* pState, Tarnwell3D::ReflectedClass* pClass, size_t Index, bool bAllowNull,
                 T** ppElement)
{
    Tarnwell3D::CBaseObject* pObject = nullptr;
    *ppElement = nullptr;
    if (!pState->CheckClass(pClass, Index, bAllowNull, &pObject))
        return false;
    if (pObject == nullptr)
    {
        *ppElement = nullptr;
        return true;
    }
    char szWhere[32];
    snprintf(szWhere, sizeof(szWhere), "argument %zu", Index + 1);
    return FromObject(pState, pObject, pClass, szWhere, ppElement);
}

// A name a script may give an element: null when absent, null or undefined; false after the
// script error when it is too long.
bool ReadName(Tarnwell3D::CNativeState* pState, size_t Index, const char** ppszName);
// The key and value of a setData call (absent or nil values mean removal, *ppValue null) and
// whether they fit the owner's data map on the wire. False after the script error.
bool ReadDataEntry(Tarnwell3D::CNativeState* pState, const Tarnwell3D::CArgumentMap& Data, const char** ppszKey,
                   const Tarnwell3D::CArgument** ppValue);

// getData on an element or client: the stored value, or undefined.
template <typename TOwner> bool GetData(Tarnwell3D::CNativeState* pState, TOwner* pOwner)
{
    const char* pszKey = pState->CheckString(0);
    if (pszKey == nullptr)
        return false;
    const Tarnwell3D::CArgument* pValue = pOwner->GetData(pszKey);
    if (pValue == nullptr)
        pState->ReturnUndefined();
    else
        pState->Return(pValue);
    return true;
}

// setData on an element or client: (key, value, sync = true). A key without a value, or with nil,
// removes the entry (clients hear of it when sync is set and the key was there).
template <typename TOwner> bool SetData(Tarnwell3D::CNativeState* pState, TOwner* pOwner)
{
    const char* pszKey;
    const Tarnwell3D::CArgument* pValue;
    bool bSync = true;
    if (!ReadDataEntry(pState, pOwner->GetDataMap(), &pszKey, &pValue) ||
        (!pState->IsNull(2) && !pState->CheckBoolean(2, bSync)))
        return false;
    if (pValue == nullptr)
    {
        const bool bExisted = pOwner->GetData(pszKey) != nullptr;
        if (bSync)
            pOwner->RemoveData(pszKey);
        else
            pOwner->SetData(pszKey, nullptr, false);
        pState->ReturnBoolean(bExisted);
        return true;
    }
    if (bSync && !HasWireForm(pValue))
        return pState->Error("data cannot be sent to clients (a native object, an array of more than 255 values "
                             "or nesting too deep); store it with sync false");
    if (!pOwner->SetData(pszKey, pValue, bSync))
        return pState->Error("data is not storable");
    pState->ReturnBoolean(true);
    return true;
}
} // namespace ElementArguments
