// The classes "Ped" and "Player" of the namespace "gta": skin, vehicle and
// seat, health and weapons, and the methods that seat a ped or hand it a weapon.
#include "Server/ScriptApi/ElementApi.h"

#include "Engine/Reflection.h"
#include "Server/ScriptApi/ElementMembers.h"
#include "Server/Elements/Ped.h"
#include "Server/Elements/Vehicle.h"

using namespace Tarnwell3D;
using namespace ElementMembers;

namespace
{
using P = CServerPed;
constexpr int32_t kPed = ELEMENT_PED;

// Checks that the script's this object is a ped and fetches it. False means the argument error has
// already been raised.
bool GetThisPed(CNativeState* pState, void* pUser, P** ppPed)
{
    return GetThis<P, kPed>(pState, pUser, ppPed);
}

// A vehicle is reported only when the ped is fully inside it. While the ped is entering or
// exiting, the property reads null even if the ped already holds a vehicle.
bool FunctionPedGetVehicle(CNativeState* pState, int, void* pUser)
{
    P* pPed = nullptr;
    if (!GetThisPed(pState, pUser, &pPed))
        return false;
    const bool bInside = pPed->GetVehicleEnteringState() == VEHICLE_STATE_IN_VEHICLE;
    pState->ReturnObject(bInside ? pPed->GetVehicle() : nullptr);
    return true;
}

// Like the vehicle property, the seat counts only when fully inside; in any other state the script
// gets -1.
bool FunctionPedGetSeat(CNativeState* pState, int, void* pUser)
{
    P* pPed = nullptr;
    if (!GetThisPed(pState, pUser, &pPed))
        return false;
    const bool bInside = pPed->GetVehicleEnteringState() == VEHICLE_STATE_IN_VEHICLE;
    pState->ReturnNumber(bInside ? static_cast<int32_t>(pPed->GetSeat()) : -1);
    return true;
}

// Both entering states, ENTERING and ENTERING_DOOR, count as entering.
bool FunctionPedIsEnteringVehicle(CNativeState* pState, int, void* pUser)
{
    P* pPed = nullptr;
    if (!GetThisPed(pState, pUser, &pPed))
        return false;
    const int32_t State = pPed->GetVehicleEnteringState();
    pState->ReturnBoolean(State == VEHICLE_STATE_ENTERING || State == VEHICLE_STATE_ENTERING_DOOR);
    return true;
}

bool FunctionPedIsExitingVehicle(CNativeState* pState, int, void* pUser)
{
    P* pPed = nullptr;
    if (!GetThisPed(pState, pUser, &pPed))
        return false;
    pState->ReturnBoolean(pPed->GetVehicleEnteringState() == VEHICLE_STATE_EXITING);
    return true;
}

// Takes a vehicle or null, then an optional seat that stays 0 when the second argument is null.
bool FunctionPedWarpIntoVehicle(CNativeState* pState, int, void* pUser)
{
    P* pPed = nullptr;
    CServerVehicle* pVehicle = nullptr;
    int64_t Seat = 0;
    if (!GetThisPed(pState, pUser, &pPed) ||
        !ElementArguments::GetArgument(pState, Manager(pUser)->GetElementClass(ELEMENT_VEHICLE), 0, true, &pVehicle) ||
        (!pState->IsNull(1) && !pState->CheckNumber(1, Seat)))
        return false;
    // A null vehicle takes the ped out of any vehicle by resetting its state to NONE. No vehicle's
    // occupant slot is touched here.
    if (pVehicle == nullptr)
    {
        pPed->SetVehicleEnteringState(nullptr, 0, VEHICLE_STATE_NONE);
        return true;
    }
    // The range is checked on the 64-bit value before narrowing, so a seat of 256 is rejected
    // instead of wrapping to seat 0.
    if (Seat < 0 || Seat >= CServerPed::kSeatCount)
        return pState->Error("seat must be 0 to %d", CServerPed::kSeatCount - 1);
    if (pVehicle->IsLocal())
        return pState->Error("The vehicle must be registered first");
    // The ped's own state is set first, then the vehicle records the ped in that seat, so both
    // sides refer to each other.
    pPed->SetVehicleEnteringState(pVehicle, static_cast<uint8_t>(Seat), VEHICLE_STATE_IN_VEHICLE);
    pVehicle->SetOccupant(static_cast<uint8_t>(Seat), pPed);
    return true;
}

// Weapon and ammunition are required numbers. The third argument may be null, in which case bHold
// stays false.
bool FunctionPedGiveWeapon(CNativeState* pState, int, void* pUser)
{
    P* pPed = nullptr;
    int32_t Weapon;
    int32_t Ammunition;
    bool bHold = false;
    if (!GetThisPed(pState, pUser, &pPed) || !pState->CheckNumber(0, Weapon) || !pState->CheckNumber(1, Ammunition) ||
        (!pState->IsNull(2) && !pState->CheckBoolean(2, bHold)))
        return false;
    pPed->GiveWeapon(Weapon, Ammunition, bHold);
    return true;
}
} // namespace

// Ped takes the Physical class the manager already holds as its parent. Player derives from Ped,
// so players carry every ped property and method.
void RegisterPedClasses(const tElementApiContext& Api)
{
    CGTAServerManager* pManager = Api.m_pElements;
    ReflectedNamespace* pGame = Api.m_pGame;
    ReflectedClass* pPed = pGame->NewClass("Ped", pManager->GetElementClass(ELEMENT_PHYSICAL));
    // skin reads and writes the same model index as the inherited modelIndex property.
    pPed->AddProperty(pManager, "skin", ARGUMENT_INTEGER, FunctionGet<P, kPed, &P::GetModelIndex>,
                      FunctionSet<P, kPed, int32_t, &P::SetModelIndex>);
    pPed->AddProperty(pManager, "vehicle", ARGUMENT_OBJECT, FunctionPedGetVehicle);
    pPed->AddProperty(pManager, "seat", ARGUMENT_INTEGER, FunctionPedGetSeat);
    // health, armour and the weapon properties get no setter, so scripts can only read them.
    pPed->AddProperty(pManager, "health", ARGUMENT_FLOAT, FunctionGet<P, kPed, &P::GetHealth>);
    pPed->AddProperty(pManager, "armour", ARGUMENT_FLOAT, FunctionGet<P, kPed, &P::GetArmour>);
    pPed->AddProperty(pManager, "weapon", ARGUMENT_INTEGER, FunctionGet<P, kPed, &P::GetWeapon>);
    pPed->AddProperty(pManager, "weaponAmmunition", ARGUMENT_INTEGER, FunctionGet<P, kPed, &P::GetAmmunition>);
    pPed->AddProperty(pManager, "weaponClipAmmunition", ARGUMENT_INTEGER, FunctionGet<P, kPed, &P::GetClipAmmunition>);
    pPed->AddProperty(pManager, "weaponState", ARGUMENT_INTEGER, FunctionGet<P, kPed, &P::GetWeaponState>);
    pPed->AddProperty(pManager, "isEnteringVehicle", ARGUMENT_BOOLEAN, FunctionPedIsEnteringVehicle);
    pPed->AddProperty(pManager, "isExitingVehicle", ARGUMENT_BOOLEAN, FunctionPedIsExitingVehicle);
    pPed->RegisterFunction("warpIntoVehicle", "txi", FunctionPedWarpIntoVehicle, pManager);
    pPed->RegisterFunction("giveWeapon", "tii|b", FunctionPedGiveWeapon, pManager);
    pManager->AddKindClass({ELEMENT_PED, pPed});
    pManager->AddKindClass({ELEMENT_PLAYER, pGame->NewClass("Player", pPed)});
}
