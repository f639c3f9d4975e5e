// The script class "Element", its companion "NetObjectFlags" and the global
// element functions (destroy, lookups, registration). Each receives the manager as its user
// pointer; every receiver and element argument is checked through ElementArguments.
#include "Server/ScriptApi/ElementApi.h"

#include "Engine/ArgumentArray.h"
#include "Engine/Native.h"
#include "Engine/Reflection.h"
#include "Multiplayer/NetMachines.h"
#include "Scripting/Resource.h"
#include "Server/ScriptApi/ElementArguments.h"
#include "Server/ScriptApi/ElementMembers.h"
#include "Server/ScriptApi/Marshalling.h"
#include "Server/World/GTAServerManager.h"

using namespace Tarnwell3D;
using ElementMembers::Get;
using ElementMembers::Set;

namespace
{
CServerManager* Manager(void* pUser)
{
    return static_cast<CServerManager*>(pUser);
}

// Checks the receiver against the base "Element" class, so an element of any class registered
// under it passes. FromObject rejects an object that is not a CNetObject and one that has been
// destroyed. This is also the Receiver passed to the ElementMembers Get and Set templates for the
// plain properties below.
bool GetThisElement(CNativeState* pState, void* pUser, CNetObject** ppElement)
{
    return ElementArguments::GetThis(pState, Manager(pUser)->GetBaseElementClass(), ppElement);
}

// Reads argument Index as a client that has not left. With bAllowNull, a null argument gives a
// null *ppClient and true, and callers use that to mean "no client".
bool GetClientArgument(CNativeState* pState, void* pUser, size_t Index, bool bAllowNull, CNetMachine** ppClient)
{
    return ElementArguments::GetArgument(pState, Manager(pUser)->GetClientClass(), Index, bAllowNull, ppClient);
}

// Reads the argument as an element of any Element class. With bAllowNull, null yields a null
// *ppElement and true.
bool GetElementArgument(CNativeState* pState, void* pUser, size_t Index, bool bAllowNull, CNetObject** ppElement)
{
    return ElementArguments::GetArgument(pState, Manager(pUser)->GetBaseElementClass(), Index, bAllowNull, ppElement);
}

// ---- Identity ----

bool FunctionNetObjectIsType(CNativeState* pState, int, void* pUser)
{
    CNetObject* pElement = nullptr;
    int32_t Type;
    if (!GetThisElement(pState, pUser, &pElement) || !pState->CheckNumber(0, Type))
        return false;
    pState->ReturnBoolean(pElement->IsType(Type));
    return true;
}

// The only check is the receiver lookup, so every live element reports true here. A destroyed
// receiver or a non-element receiver raises the script error instead.
bool FunctionNetObjectIsOwner(CNativeState* pState, int, void* pUser)
{
    CNetObject* pElement = nullptr;
    if (!GetThisElement(pState, pUser, &pElement))
        return false;
    pState->ReturnBoolean(true);
    return true;
}

bool FunctionNetObjectSetResource(CNativeState* pState, int, void* pUser)
{
    CNetObject* pElement = nullptr;
    CBaseObject* pObject = nullptr;
    if (!GetThisElement(pState, pUser, &pElement))
        return false;
    // A null or absent argument leaves pObject null, which makes pResource null.
    // SetResource(nullptr) then detaches the element from any resource.
    if (!pState->IsNull(0) && (pObject = pState->CheckReferenceable(0)) == nullptr)
        return false;
    CResource* pResource = dynamic_cast<CResource*>(pObject);
    // A referenceable object that is not a CResource is reported as a type error on the first
    // argument.
    if (pObject != nullptr && pResource == nullptr)
        return pState->TypeError("Resource", 0);
    // Only a running resource is sure to take its elements with it when it stops.
    if (pResource != nullptr && !pResource->IsRunning())
        return pState->Error("Only a running resource can own elements");
    pElement->SetResource(pResource);
    return true;
}

// ---- Syncer ----

bool FunctionNetObjectIsSyncer(CNativeState* pState, int, void* pUser)
{
    // Reports true when the element is local, or when its syncer is this machine. When the manager
    // has no machine set, pOurs stays null, so only IsLocal can make the result true.
    CNetObject* pElement = nullptr;
    if (!GetThisElement(pState, pUser, &pElement))
        return false;
    CNetMachines* pMachines = Manager(pUser)->GetMachines();
    CNetMachine* pOurs = pMachines != nullptr ? pMachines->GetOurMachine() : nullptr;
    pState->ReturnBoolean(pElement->IsLocal() || (pOurs != nullptr && pElement->GetSyncer() == pOurs));
    return true;
}

bool FunctionNetObjectSetSyncerProperty(CNativeState* pState, int, void* pUser)
{
    CNetObject* pElement = nullptr;
    if (!GetThisElement(pState, pUser, &pElement))
        return false;
    const CArgument* pValue = pState->GetArgument(0);
    // The syncer property accepts two forms. A value that is present, not null and not an object
    // is read as a client index, as syncerId does. CheckNumber still raises the error for, say, a
    // string.
    if (pValue != nullptr && !pValue->IsNull() && !pValue->IsObject())
    {
        int32_t Index;
        if (!pState->CheckNumber(0, Index))
            return false;
        pElement->SetSyncerId(Index);
        return true;
    }
    // Here the value is null, absent or an object. Null clears the syncer, and an object must be a
    // live client.
    CNetMachine* pClient = nullptr;
    if (!GetClientArgument(pState, pUser, 0, true, &pClient))
        return false;
    if (!pElement->HasFlag(NETOBJECT_FORCED_SYNCER)) // the property leaves a forced syncer alone
        pElement->SetSyncer(pClient, false);
    return true;
}

// setSyncer(client or null, forced). Unlike the syncer property, it also replaces a forced syncer.
// The new syncer is forced only when the second argument is true; an omitted or null argument
// leaves bForced false.
bool FunctionNetObjectSetSyncer(CNativeState* pState, int, void* pUser)
{
    CNetObject* pElement = nullptr;
    CNetMachine* pClient = nullptr;
    bool bForced = false;
    if (!GetThisElement(pState, pUser, &pElement) || !GetClientArgument(pState, pUser, 0, true, &pClient) ||
        (!pState->IsNull(1) && !pState->CheckBoolean(1, bForced)))
        return false;
    pElement->SetSyncer(pClient, bForced);
    return true;
}

bool FunctionNetObjectGetSyncerId(CNativeState* pState, int, void* pUser)
{
    CNetObject* pElement = nullptr;
    if (!GetThisElement(pState, pUser, &pElement))
        return false;
    // With no syncer the result is -1, the value ElementApi.cpp defines as INVALID_CLIENT_ID.
    pState->ReturnNumber(pElement->GetSyncer() != nullptr ? pElement->GetSyncer()->GetIndex() : -1);
    return true;
}

bool FunctionNetObjectSetSyncerId(CNativeState* pState, int, void* pUser)
{
    CNetObject* pElement = nullptr;
    int32_t Index;
    if (!GetThisElement(pState, pUser, &pElement) || !pState->CheckNumber(0, Index))
        return false;
    pElement->SetSyncerId(Index);
    return true;
}

// ---- Hierarchy, dimension, name, distances ----

bool FunctionNetObjectSetParent(CNativeState* pState, int, void* pUser)
{
    CNetObject* pElement = nullptr;
    CNetObject* pParent = nullptr;
    if (!GetThisElement(pState, pUser, &pElement) || !GetElementArgument(pState, pUser, 0, true, &pParent))
        return false;
    // Walks up from the proposed parent, and finding the element there means the link would form a
    // cycle. Example: with A the parent of B, setting A.parent = B visits B and then A, so it
    // fails. Setting an element as its own parent fails on the first step. A null parent skips the
    // loop and detaches the element.
    for (CNetObject* pAncestor = pParent; pAncestor != nullptr; pAncestor = pAncestor->GetParent())
        if (pAncestor == pElement)
            return pState->Error("An element cannot be its own ancestor");
    // Returns before SetParent when the parent is unchanged. So reassigning the current parent
    // succeeds even when that parent already holds kMaxChildren children.
    if (pParent == pElement->GetParent())
        return true;
    // A false result from SetParent is reported to the script as the parent's child slots being
    // full.
    if (!pElement->SetParent(pParent))
        return pState->Error("The parent already has %d children", CNetObject::kMaxChildren);
    return true;
}

bool FunctionNetObjectGetChildren(CNativeState* pState, int, void* pUser)
{
    CNetObject* pElement = nullptr;
    if (!GetThisElement(pState, pUser, &pElement))
        return false;
    CArgumentArray* pArray = new CArgumentArray();
    // Scans every one of the kMaxChildren slots and skips the empty ones. The array therefore
    // follows slot order with no gaps, and the script state takes ownership of it through
    // ReturnAndOwn.
    for (int Child = 0; Child < CNetObject::kMaxChildren; ++Child)
        if (CNetObject* pChild = pElement->GetChild(Child))
            pArray->AddObject(pChild);
    pState->ReturnAndOwn(pArray);
    return true;
}

bool FunctionNetObjectGetName(CNativeState* pState, int, void* pUser)
{
    CNetObject* pElement = nullptr;
    if (!GetThisElement(pState, pUser, &pElement))
        return false;
    // An unnamed element reads as null, not as an empty string.
    if (pElement->GetName() == nullptr)
        pState->ReturnNull();
    else
        pState->ReturnString(pElement->GetName());
    return true;
}

bool FunctionNetObjectSetName(CNativeState* pState, int, void* pUser)
{
    CNetObject* pElement = nullptr;
    const char* pszName;
    // ReadName turns null or an absent argument into a null name, which clears it. A name longer
    // than kMaxNameLength (255 bytes) raises the script error before SetName runs.
    if (!GetThisElement(pState, pUser, &pElement) || !ElementArguments::ReadName(pState, 0, &pszName))
        return false;
    pElement->SetName(pszName);
    return true;
}

template <void (CNetObject::*Set)(float)> bool FunctionNetObjectSetDistance(CNativeState* pState, int, void* pUser)
{
    CNetObject* pElement = nullptr;
    float Distance{};
    if (!GetThisElement(pState, pUser, &pElement) || !pState->CheckNumber(0, Distance))
        return false;
    // Distance != Distance holds only for NaN, so NaN and negative values are rejected. Zero and
    // infinity pass to the setter.
    if (Distance != Distance || Distance < 0)
        return pState->Error("A stream distance must be a number of at least 0");
    (pElement->*Set)(Distance);
    return true;
}

// ---- Data ----

bool FunctionNetObjectGetData(CNativeState* pState, int, void* pUser)
{
    CNetObject* pElement = nullptr;
    return GetThisElement(pState, pUser, &pElement) && ElementArguments::GetData(pState, pElement);
}

bool FunctionNetObjectSetData(CNativeState* pState, int, void* pUser)
{
    CNetObject* pElement = nullptr;
    // ElementArguments::SetData checks the key and the total wire size of the element's data
    // through ReadDataEntry before storing. It refuses a synced value that HasWireForm rejects.
    return GetThisElement(pState, pUser, &pElement) && ElementArguments::SetData(pState, pElement);
}

bool FunctionNetObjectRemoveData(CNativeState* pState, int, void* pUser)
{
    CNetObject* pElement = nullptr;
    const char* pszKey;
    // Unlike setData with a nil value, this takes no sync argument. It returns whatever RemoveData
    // reports.
    if (!GetThisElement(pState, pUser, &pElement) || (pszKey = pState->CheckString(0)) == nullptr)
        return false;
    pState->ReturnBoolean(pElement->RemoveData(pszKey));
    return true;
}

bool FunctionNetObjectRemoveAllData(CNativeState* pState, int, void* pUser)
{
    CNetObject* pElement = nullptr;
    if (!GetThisElement(pState, pUser, &pElement))
        return false;
    pElement->ClearData();
    return true;
}

// ---- Per-client existence ----

bool FunctionNetObjectIsCreatedFor(CNativeState* pState, int, void* pUser)
{
    CNetObject* pElement = nullptr;
    CNetMachine* pClient = nullptr;
    // The client is required here (bAllowNull false), so null is a script error rather than false.
    if (!GetThisElement(pState, pUser, &pElement) || !GetClientArgument(pState, pUser, 0, false, &pClient))
        return false;
    pState->ReturnBoolean(pElement->IsCreatedFor(pClient));
    return true;
}

bool FunctionNetObjectExistsFor(CNativeState* pState, int, void* pUser)
{
    CNetObject* pElement = nullptr;
    CNetMachine* pClient = nullptr;
    if (!GetThisElement(pState, pUser, &pElement) || !GetClientArgument(pState, pUser, 0, false, &pClient))
        return false;
    pState->ReturnBoolean(pElement->ExistsFor(pClient));
    return true;
}

bool FunctionNetObjectSetExistsFor(CNativeState* pState, int, void* pUser)
{
    CNetObject* pElement = nullptr;
    CNetMachine* pClient = nullptr;
    bool bExists;
    // Both arguments are required, and the boolean has no default.
    if (!GetThisElement(pState, pUser, &pElement) || !GetClientArgument(pState, pUser, 0, false, &pClient) ||
        !pState->CheckBoolean(1, bExists))
        return false;
    pElement->SetExistsFor(pClient, bExists);
    return true;
}

bool FunctionNetObjectClearExistsFor(CNativeState* pState, int, void* pUser)
{
    CNetObject* pElement = nullptr;
    if (!GetThisElement(pState, pUser, &pElement))
        return false;
    pElement->ClearExistsFor();
    return true;
}

// ---- Placement ----

bool FunctionNetObjectGetPosition(CNativeState* pState, int, void* pUser)
{
    CNetObject* pElement = nullptr;
    CVector3D Position;
    if (!GetThisElement(pState, pUser, &pElement))
        return false;
    // A failed read becomes a script error rather than an undefined result. The rotation, position
    // setter and rotation setter below behave the same way.
    if (!pElement->GetPosition(Position))
        return pState->Error("Unable to get position");
    pState->ReturnVector3D(Position);
    return true;
}

bool FunctionNetObjectSetPosition(CNativeState* pState, int, void* pUser)
{
    CNetObject* pElement = nullptr;
    CVector3D Position;
    // ScriptMarshalling::Take reads argument 0 as a CVector3D and reports its own error when it
    // cannot.
    if (!GetThisElement(pState, pUser, &pElement) || !ScriptMarshalling::Take(pState, 0, Position))
        return false;
    if (!pElement->SetPosition(Position))
        return pState->Error("Unable to set position");
    return true;
}

bool FunctionNetObjectGetRotation(CNativeState* pState, int, void* pUser)
{
    CNetObject* pElement = nullptr;
    CVector3D Rotation;
    if (!GetThisElement(pState, pUser, &pElement))
        return false;
    if (!pElement->GetRotation(Rotation))
        return pState->Error("Unable to get rotation");
    pState->ReturnVector3D(Rotation);
    return true;
}

bool FunctionNetObjectSetRotation(CNativeState* pState, int, void* pUser)
{
    CNetObject* pElement = nullptr;
    CVector3D Rotation;
    if (!GetThisElement(pState, pUser, &pElement) || !ScriptMarshalling::Take(pState, 0, Rotation))
        return false;
    if (!pElement->SetRotation(Rotation))
        return pState->Error("Unable to set the rotation");
    return true;
}

// ---- NetObjectFlags ----

// What scripts see of an element's flags: a weak view, so it never keeps the element alive.
class CNetObjectFlagsView : public CBaseObject
{
public:
    // Each view gets the reflected class from the manager's GetFlagsClass, so scripts see it as
    // NetObjectFlags. Its property natives recognise it through the dynamic_cast in
    // GetFlagsElement.
    CNetObjectFlagsView(CNetObject* pElement, ReflectedClass* pClass) : m_pElement(pElement)
    {
        SetReflectedClass(pClass);
    }
    CNetObject* GetElement() const { return m_pElement.Get(); }

private:
    // GetFlagsElement treats a null Get() as the element having been destroyed. A script may
    // therefore keep a view after destroyElement and get an error, not a dangling access.
    Weak<CNetObject> m_pElement;
};

// One script property of NetObjectFlags. The address of its entry in kFlagProperties is the user
// pointer of that property's natives, so entries must stay at fixed addresses for as long as the
// class exists.
struct tFlagProperty
{
    const char* m_pszName;
    // The NETOBJECT_ bit this property reads with HasFlag and writes with SetFlag.
    uint16_t m_Bit;
    // When false, the property is registered with no setter, so scripts can only read it.
    bool m_bWritable;
};

// "registered" and "deleting" are read-only, so scripts cannot change the two bits IsDestroyed
// tests. Each remaining entry is exposed as a writable boolean under its listed name.
const tFlagProperty kFlagProperties[] = {
    {"registered", NETOBJECT_REGISTERED, false},
    {"deleting", NETOBJECT_DELETING, false},
    {"onAllDimensions", NETOBJECT_ON_ALL_DIMENSIONS, true},
    {"forcedSyncer", NETOBJECT_FORCED_SYNCER, true},
    {"findSyncer", NETOBJECT_FIND_SYNCER, true},
    {"sendSync", NETOBJECT_SEND_SYNC, true},
    {"distanceStreaming", NETOBJECT_DISTANCE_STREAMING, true},
    {"alwaysExistForSyncer", NETOBJECT_ALWAYS_EXIST_FOR_SYNCER, true},
    {"defaultExistance", NETOBJECT_DEFAULT_EXISTANCE, true},
    {"transient", NETOBJECT_TRANSIENT, true},
    {"onlySyncIfDetached", NETOBJECT_ONLY_SYNC_IF_DETACHED, true},
    {"networked", NETOBJECT_NETWORKED, true},
};

bool FunctionNetObjectGetFlags(CNativeState* pState, int, void* pUser)
{
    CNetObject* pElement = nullptr;
    if (!GetThisElement(pState, pUser, &pElement))
        return false;
    // Each read of netFlags makes a new view, so two reads give distinct objects that see the same
    // element. Adopt takes the reference the new object starts with.
    Strong<CNetObjectFlagsView> pView =
        Strong<CNetObjectFlagsView>::Adopt(new CNetObjectFlagsView(pElement, Manager(pUser)->GetFlagsClass()));
    pState->ReturnObject(pView.Get());
    return true;
}

bool GetFlagsElement(CNativeState* pState, CNetObject** ppElement)
{
    CBaseObject* pObject = nullptr;
    // No class is passed to GetThis here; the dynamic_cast below does the class check and gives
    // the NetObjectFlags message.
    if (!pState->GetThis(nullptr, &pObject))
        return false;
    auto* pView = dynamic_cast<CNetObjectFlagsView*>(pObject);
    if (pView == nullptr)
        return pState->Error("NetObjectFlags expected for 'this'");
    if (pView->GetElement() == nullptr)
        return pState->Error("The element of these flags has been destroyed");
    *ppElement = pView->GetElement();
    return true;
}

bool FunctionNetObjectFlagsGet(CNativeState* pState, int, void* pUser)
{
    CNetObject* pElement = nullptr;
    if (!GetFlagsElement(pState, &pElement))
        return false;
    // Here the user pointer is the tFlagProperty entry this property was registered with, not the
    // manager.
    pState->ReturnBoolean(pElement->HasFlag(static_cast<const tFlagProperty*>(pUser)->m_Bit));
    return true;
}

bool FunctionNetObjectFlagsSet(CNativeState* pState, int, void* pUser)
{
    CNetObject* pElement = nullptr;
    bool bOn;
    if (!GetFlagsElement(pState, &pElement) || !pState->CheckBoolean(0, bOn))
        return false;
    // Only writable entries reach here, since read-only entries get no setter. The bit is set or
    // cleared exactly as the boolean says.
    pElement->SetFlag(static_cast<const tFlagProperty*>(pUser)->m_Bit, bOn);
    return true;
}

// ---- Global functions ----

bool FunctionDestroyElement(CNativeState* pState, int, void* pUser)
{
    CNetObject* pElement = nullptr;
    // The element is required. The result is whatever the manager's DestroyObject returns, passed
    // back to the script as a boolean.
    if (!GetElementArgument(pState, pUser, 0, false, &pElement))
        return false;
    pState->ReturnBoolean(Manager(pUser)->DestroyObject(pElement));
    return true;
}

bool FunctionGetElementsByType(CNativeState* pState, int, void* pUser)
{
    int32_t Type{};
    if (!pState->CheckNumber(0, Type))
        return false;
    // The manager builds the array, and ReturnAndOwn hands its ownership to the script state.
    pState->ReturnAndOwn(Manager(pUser)->GetElementsOfType(Type));
    return true;
}

bool FunctionGetElementFromId(CNativeState* pState, int, void* pUser)
{
    int32_t Id{};
    if (!pState->CheckNumber(0, Id))
        return false;
    // A negative id returns null without asking the manager.
    pState->ReturnObject(Id < 0 ? nullptr : Manager(pUser)->FromId(Id));
    return true;
}

bool FunctionGetElementFromName(CNativeState* pState, int, void* pUser)
{
    const char* pszName = pState->CheckString(0);
    if (pszName == nullptr)
        return false;
    // Returns the manager's lookup result as is, which may be null when no element has that name.
    pState->ReturnObject(Manager(pUser)->FromName(pszName));
    return true;
}

bool FunctionRegisterNetObject(CNativeState* pState, int, void* pUser)
{
    CNetObject* pElement = nullptr;
    if (!GetElementArgument(pState, pUser, 0, false, &pElement))
        return false;
    // The same native also backs addToWorld, registered below with an extra true argument.
    pState->ReturnBoolean(Manager(pUser)->RegisterNetObject(pElement));
    return true;
}
} // namespace

void RegisterElementClass(const tElementApiContext& Api)
{
    CServerManager* pManager = Api.m_pElements;
    ReflectedNamespace* pGlobal = Api.m_pGlobal;
    pGlobal->RegisterFunction("destroyElement", "x", FunctionDestroyElement, pManager);
    pGlobal->RegisterFunction("getElementsByType", "i", FunctionGetElementsByType, pManager);
    pGlobal->RegisterFunction("getElementFromId", "i", FunctionGetElementFromId, pManager);
    pGlobal->RegisterFunction("getElementFromName", "s", FunctionGetElementFromName, pManager);
    pGlobal->RegisterFunction("registerNetObject", "x", FunctionRegisterNetObject, pManager);
    pGlobal->RegisterFunction("addToWorld", "x", FunctionRegisterNetObject, pManager, true);

    // NetObjectFlags is built first because SetElementClasses takes it together with Element. Each
    // flag property passes its own table entry as the user pointer.
    ReflectedClass* pFlagsClass = pGlobal->NewClass("NetObjectFlags");
    for (const tFlagProperty& Flag : kFlagProperties)
        pFlagsClass->AddProperty(const_cast<tFlagProperty*>(&Flag), Flag.m_pszName, ARGUMENT_BOOLEAN,
                                 FunctionNetObjectFlagsGet, Flag.m_bWritable ? FunctionNetObjectFlagsSet : nullptr);

    ReflectedClass* pClass = pGlobal->NewClass("Element");
    // Must run before any native here is called. GetThisElement reads GetBaseElementClass, and the
    // netFlags getter reads GetFlagsClass. The "gta" classes registered later derive from this
    // Element class.
    pManager->SetElementClasses(pClass, pFlagsClass);
    // Plain getters go through ElementMembers::Get with GetThisElement as the receiver lookup.
    // Each is one line, with the value marshalled by Put.
    pClass->AddProperty(pManager, "id", ARGUMENT_INTEGER, Get<CNetObject, GetThisElement, &CNetObject::GetId>);
    pClass->AddProperty(pManager, "type", ARGUMENT_INTEGER, Get<CNetObject, GetThisElement, &CNetObject::GetType>);
    pClass->RegisterFunction("isType", "ti", FunctionNetObjectIsType, pManager);
    pClass->AddProperty(pManager, "netFlags", ARGUMENT_OBJECT, FunctionNetObjectGetFlags);
    pClass->AddProperty(pManager, "isLocal", ARGUMENT_BOOLEAN, Get<CNetObject, GetThisElement, &CNetObject::IsLocal>);
    pClass->AddProperty(pManager, "isSyncer", ARGUMENT_BOOLEAN, FunctionNetObjectIsSyncer);
    pClass->AddProperty(pManager, "isOwner", ARGUMENT_BOOLEAN, FunctionNetObjectIsOwner);
    // Reading gives the syncer client. Writing accepts a client, null or a client index, and
    // leaves a forced syncer in place.
    pClass->AddProperty(pManager, "syncer", ARGUMENT_OBJECT, Get<CNetObject, GetThisElement, &CNetObject::GetSyncer>,
                        FunctionNetObjectSetSyncerProperty);
    pClass->AddProperty(pManager, "syncerId", ARGUMENT_INTEGER, FunctionNetObjectGetSyncerId,
                        FunctionNetObjectSetSyncerId);
    pClass->RegisterFunction("setSyncer", "tx|b", FunctionNetObjectSetSyncer, pManager);
    // The setter reads an int32_t through Take and hands it to SetDimension unchanged.
    pClass->AddProperty(pManager, "dimension", ARGUMENT_INTEGER,
                        Get<CNetObject, GetThisElement, &CNetObject::GetDimension>,
                        Set<CNetObject, GetThisElement, int32_t, &CNetObject::SetDimension>);
    pClass->AddProperty(pManager, "parent", ARGUMENT_OBJECT, Get<CNetObject, GetThisElement, &CNetObject::GetParent>,
                        FunctionNetObjectSetParent);
    pClass->AddProperty(pManager, "children", ARGUMENT_ARRAY, FunctionNetObjectGetChildren);
    pClass->AddProperty(pManager, "name", ARGUMENT_STRING, FunctionNetObjectGetName, FunctionNetObjectSetName);
    pClass->AddProperty(pManager, "resource", ARGUMENT_OBJECT,
                        Get<CNetObject, GetThisElement, &CNetObject::GetResource>, FunctionNetObjectSetResource);
    // Both stream distances share the NaN and negative check of FunctionNetObjectSetDistance,
    // instantiated once per setter.
    pClass->AddProperty(pManager, "streamInDistance", ARGUMENT_FLOAT,
                        Get<CNetObject, GetThisElement, &CNetObject::GetStreamInDistance>,
                        FunctionNetObjectSetDistance<&CNetObject::SetStreamInDistance>);
    pClass->AddProperty(pManager, "streamOutDistance", ARGUMENT_FLOAT,
                        Get<CNetObject, GetThisElement, &CNetObject::GetStreamOutDistance>,
                        FunctionNetObjectSetDistance<&CNetObject::SetStreamOutDistance>);
    // getData, setData, removeData and removeAllData all act on the element's own data map.
    // setData's third argument selects sync, defaulting to true.
    pClass->RegisterFunction("getData", "ts", FunctionNetObjectGetData, pManager);
    pClass->RegisterFunction("setData", "ts.|b", FunctionNetObjectSetData, pManager);
    pClass->RegisterFunction("removeData", "ts", FunctionNetObjectRemoveData, pManager);
    pClass->RegisterFunction("removeAllData", "t", FunctionNetObjectRemoveAllData, pManager);
    pClass->RegisterFunction("isCreatedFor", "tx", FunctionNetObjectIsCreatedFor, pManager);
    pClass->RegisterFunction("clearExistsFor", "t", FunctionNetObjectClearExistsFor, pManager);
    pClass->RegisterFunction("setExistsFor", "txb", FunctionNetObjectSetExistsFor, pManager);
    pClass->RegisterFunction("existsFor", "tx", FunctionNetObjectExistsFor, pManager);
    pClass->AddProperty(pManager, "position", ARGUMENT_VECTOR3D, FunctionNetObjectGetPosition,
                        FunctionNetObjectSetPosition);
    pClass->AddProperty(pManager, "rotation", ARGUMENT_VECTOR3D, FunctionNetObjectGetRotation,
                        FunctionNetObjectSetRotation);
    // These functions reuse the rotation property's natives, so they behave the same as reading
    // and writing the property, registered with an extra true argument.
    pClass->RegisterFunction("getRotation", "t", FunctionNetObjectGetRotation, pManager, true);
    pClass->RegisterFunction("setRotation", "tv", FunctionNetObjectSetRotation, pManager, true);
}
