// The lookup functions of each element kind (getVehicles, getVehicleCount and
// the like): every registered element whose type contains the kind's, in slot order, so getPeds
// includes players and getVehicles trains.
#include "Server/ScriptApi/ElementApi.h"

#include "Engine/Native.h"
#include "Engine/Reflection.h"
#include "Multiplayer/ElementTypes.h"
#include "Server/World/GTAServerManager.h"

using namespace Tarnwell3D;

namespace
{
// GetElementsOfType builds a fresh array. ReturnAndOwn gives it to the script state, so this
// native never frees it.
template <int32_t Type> bool FunctionGetElementsOfKind(CNativeState* pState, int, void* pUser)
{
    pState->ReturnAndOwn(static_cast<CGTAServerManager*>(pUser)->GetElementsOfType(Type));
    return true;
}

// The manager's count is widened to uint64_t before it goes back as a number.
template <int32_t Type> bool FunctionGetElementCountOfKind(CNativeState* pState, int, void* pUser)
{
    pState->ReturnNumber(static_cast<uint64_t>(static_cast<CGTAServerManager*>(pUser)->CountElementsOfType(Type)));
    return true;
}

// One table row holds the two script names and the two natives built for the same element type.
struct tLookup
{
    const char* m_pszList;
    const char* m_pszCount;
    NativeFunction m_pList;
    NativeFunction m_pCount;
};

// Instantiates both templates with the same Type so a row cannot mix kinds: Lookup<ELEMENT_BLIP>
// gives getBlips and getBlipCount, both filtered by ELEMENT_BLIP.
template <int32_t Type> constexpr tLookup Lookup(const char* pszList, const char* pszCount)
{
    return {pszList, pszCount, FunctionGetElementsOfKind<Type>, FunctionGetElementCountOfKind<Type>};
}

// Adding an element kind to the script lookups takes only a row here; the table order decides only
// the order of registration.
const tLookup kLookups[] = {
    Lookup<ELEMENT_ELEMENT>("getElements", "getElementCount"),
    Lookup<ELEMENT_BLIP>("getBlips", "getBlipCount"),
    Lookup<ELEMENT_BUILDING>("getBuildings", "getBuildingCount"),
    Lookup<ELEMENT_MARKER>("getMarkers", "getMarkerCount"),
    Lookup<ELEMENT_OBJECT>("getObjects", "getObjectCount"),
    Lookup<ELEMENT_PED>("getPeds", "getPedCount"),
    Lookup<ELEMENT_PHYSICAL>("getPhysicals", "getPhysicalCount"),
    Lookup<ELEMENT_PICKUP>("getPickups", "getPickupCount"),
    Lookup<ELEMENT_PLAYER>("getPlayers", "getPlayerCount"),
    Lookup<ELEMENT_TRAIN>("getTrains", "getTrainCount"),
    Lookup<ELEMENT_VEHICLE>("getVehicles", "getVehicleCount"),
};
} // namespace

// Both functions of every row go into the global namespace with an empty signature, since they
// take no arguments, and the manager is their user pointer.
void RegisterLookupFunctions(const tElementApiContext& Api)
{
    CGTAServerManager* pManager = Api.m_pElements;
    ReflectedNamespace* pGlobal = Api.m_pGlobal;
    for (const tLookup& Entry : kLookups)
    {
        pGlobal->RegisterFunction(Entry.m_pszList, "", Entry.m_pList, pManager);
        pGlobal->RegisterFunction(Entry.m_pszCount, "", Entry.m_pCount, pManager);
    }
}
