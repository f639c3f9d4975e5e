// CGTAServerManager: the classes "Ped" and "Player" of the namespace "gta": skin, vehicle and
// seat, health and weapons, and the methods that seat a ped or hand it a weapon.
#include "Engine/Reflection.h"
#include "Server/ElementMembers.h"
#include "Server/Elements/Ped.h"
#include "Server/Elements/Vehicle.h"

using namespace Tarnwell3D;
using namespace ElementMembers;

namespace
{
using P = CServerPed;
constexpr int32_t kPed = ELEMENT_PED;

// Each function below returns false at once when this lookup fails, before touching the ped.
bool GetThisPed(CNativeState* pState, void* pUser, P** ppPed)
{
    return GetThis<P, kPed>(pState, pUser, ppPed);
}

bool FunctionPedGetVehicle(CNativeState* pState, int, void* pUser)
{
    P* pPed = nullptr;
    if (!GetThisPed(pState, pUser, &pPed))
        return false;
    // Only IN_VEHICLE counts, so a ped still entering or already exiting reports no vehicle even
    // while GetVehicle holds one.
    const bool bInside = pPed->GetVehicleEnteringState() == VEHICLE_STATE_IN_VEHICLE;
    pState->ReturnObject(bInside ? pPed->GetVehicle() : nullptr);
    return true;
}

bool FunctionPedGetSeat(CNativeState* pState, int, void* pUser)
{
    P* pPed = nullptr;
    if (!GetThisPed(pState, pUser, &pPed))
        return false;
    const bool bInside = pPed->GetVehicleEnteringState() == VEHICLE_STATE_IN_VEHICLE;
    // -1 stands for "not in a vehicle", the same cases in which the vehicle property gives null.
    pState->ReturnNumber(bInside ? static_cast<int32_t>(pPed->GetSeat()) : -1);
    return true;
}

bool FunctionPedIsEnteringVehicle(CNativeState* pState, int, void* pUser)
{
    P* pPed = nullptr;
    if (!GetThisPed(pState, pUser, &pPed))
        return false;
    const int32_t State = pPed->GetVehicleEnteringState();
    // Both entering states count, so the property stays true from the approach through the door.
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

bool FunctionPedWarpIntoVehicle(CNativeState* pState, int, void* pUser)
{
    P* pPed = nullptr;
    CServerVehicle* pVehicle = nullptr;
    int64_t Seat = 0;
    // The vehicle may be null; the seat is checked only when not null, otherwise Seat keeps 0.
    if (!GetThisPed(pState, pUser, &pPed) ||
        !ElementArguments::GetArgument(pState, Manager(pUser)->GetElementClass(ELEMENT_VEHICLE), 0, true, &pVehicle) ||
        (!pState->IsNull(1) && !pState->CheckNumber(1, Seat)))
        return false;
    // A null vehicle takes the ped out; the vehicle's slot is left alone, and GetOccupant already
    // gives null once the ped no longer names that vehicle and seat.
    if (pVehicle == nullptr)
    {
        pPed->SetVehicleEnteringState(nullptr, 0, VEHICLE_STATE_NONE);
        return true;
    }
    // Checked on the 64-bit value before narrowing to uint8_t, so that 256 is refused rather than
    // wrapped to seat 0.
    if (Seat < 0 || Seat >= CServerPed::kSeatCount)
        return pState->Error("seat must be 0 to %d", CServerPed::kSeatCount - 1);
    // Only a registered vehicle can be entered this way; the error leaves the ped's state
    // unchanged.
    if (pVehicle->IsLocal())
        return pState->Error("The vehicle must be registered first");
    // Both sides are written: GetOccupant returns the ped only while the ped's own state names
    // this vehicle and seat.
    pPed->SetVehicleEnteringState(pVehicle, static_cast<uint8_t>(Seat), VEHICLE_STATE_IN_VEHICLE);
    pVehicle->SetOccupant(static_cast<uint8_t>(Seat), pPed);
    return true;
}

bool FunctionPedGiveWeapon(CNativeState* pState, int, void* pUser)
{
    P* pPed = nullptr;
    int32_t Weapon;
    int32_t Ammunition;
    bool bHold = false;
    // The hold flag is optional; when null or left out, bHold stays false.
    if (!GetThisPed(pState, pUser, &pPed) || !pState->CheckNumber(0, Weapon) || !pState->CheckNumber(1, Ammunition) ||
        (!pState->IsNull(2) && !pState->CheckBoolean(2, bHold)))
        return false;
    pPed->GiveWeapon(Weapon, Ammunition, bHold);
    return true;
}
} // namespace

void CGTAServerManager::RegisterPedClasses(ReflectedNamespace* pGame)
{
    // Ped derives from the physical class, so the physical properties come along.
    ReflectedClass* pPed = pGame->NewClass("Ped", GetElementClass(ELEMENT_PHYSICAL));
    // Skin is the only property here with a setter; the others read the ped's state.
    pPed->AddProperty(this, "skin", ARGUMENT_INTEGER, FunctionGet<P, kPed, &P::GetModelIndex>,
                      FunctionSet<P, kPed, int32_t, &P::SetModelIndex>);
    pPed->AddProperty(this, "vehicle", ARGUMENT_OBJECT, FunctionPedGetVehicle);
    pPed->AddProperty(this, "seat", ARGUMENT_INTEGER, FunctionPedGetSeat);
    pPed->AddProperty(this, "health", ARGUMENT_FLOAT, FunctionGet<P, kPed, &P::GetHealth>);
    pPed->AddProperty(this, "armour", ARGUMENT_FLOAT, FunctionGet<P, kPed, &P::GetArmour>);
    pPed->AddProperty(this, "weapon", ARGUMENT_INTEGER, FunctionGet<P, kPed, &P::GetWeapon>);
    pPed->AddProperty(this, "weaponAmmunition", ARGUMENT_INTEGER, FunctionGet<P, kPed, &P::GetAmmunition>);
    pPed->AddProperty(this, "weaponClipAmmunition", ARGUMENT_INTEGER, FunctionGet<P, kPed, &P::GetClipAmmunition>);
    pPed->AddProperty(this, "weaponState", ARGUMENT_INTEGER, FunctionGet<P, kPed, &P::GetWeaponState>);
    pPed->AddProperty(this, "isEnteringVehicle", ARGUMENT_BOOLEAN, FunctionPedIsEnteringVehicle);
    pPed->AddProperty(this, "isExitingVehicle", ARGUMENT_BOOLEAN, FunctionPedIsExitingVehicle);
    pPed->RegisterFunction("warpIntoVehicle", "txi", FunctionPedWarpIntoVehicle, this);
    pPed->RegisterFunction("giveWeapon", "tii|b", FunctionPedGiveWeapon, this);
    // Player gets no members of its own here: it derives from Ped and so gets every ped property
    // and method.
    m_KindClasses.push_back({ELEMENT_PED, pPed});
    m_KindClasses.push_back({ELEMENT_PLAYER, pGame->NewClass("Player", pPed)});
}
