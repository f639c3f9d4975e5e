// The classes "Vehicle" and "Train" of the namespace "gta": locks, engine,
// colours, repairs, grip, occupants and the train's track state.
#include "Server/ScriptApi/ElementApi.h"

#include <algorithm>

#include "Engine/ArgumentArray.h"
#include "Engine/Reflection.h"
#include "Server/ScriptApi/ElementMembers.h"
#include "Server/Elements/Ped.h"
#include "Server/Elements/Train.h"

using namespace Tarnwell3D;
using namespace ElementMembers;

namespace
{
using V = CServerVehicle;
using T = CServerTrain;
constexpr int32_t kVehicle = ELEMENT_VEHICLE;
constexpr int32_t kTrain = ELEMENT_TRAIN;
// setLockedStatus accepts lock states 0 to 6.
constexpr uint8_t kHighestLockState = 6;
// The boolean locked property maps true to state 2 and false to state 1.
constexpr uint8_t kLockedState = 2;
constexpr uint8_t kUnlockedState = 1;

// Checks that the script's this object is a vehicle and fetches it. False means the argument error
// has already been raised.
bool GetThisVehicle(CNativeState* pState, void* pUser, V** ppVehicle)
{
    return GetThis<V, kVehicle>(pState, pUser, ppVehicle);
}

// Scripts can only pick between the two states 2 and 1 here; any other state needs lockedStatus.
bool FunctionVehicleSetLocked(CNativeState* pState, int, void* pUser)
{
    V* pVehicle = nullptr;
    bool bLocked;
    if (!GetThisVehicle(pState, pUser, &pVehicle) || !pState->CheckBoolean(0, bLocked))
        return false;
    pVehicle->SetDoorsLocked(bLocked ? kLockedState : kUnlockedState);
    return true;
}

// The status is checked on the 64-bit value before narrowing: 7 and -1 raise an error, 3 is
// stored.
bool FunctionVehicleSetLockedStatus(CNativeState* pState, int, void* pUser)
{
    V* pVehicle = nullptr;
    int64_t Status{};
    if (!GetThisVehicle(pState, pUser, &pVehicle) || !pState->CheckNumber(0, Status))
        return false;
    if (Status < 0 || Status > kHighestLockState)
        return pState->Error("invalid vehicle lock status");
    pVehicle->SetDoorsLocked(static_cast<uint8_t>(Status));
    return true;
}

// Index is fixed at compile time as 0 to 3, which gives colour1 to colour4.
template <int Index> bool FunctionVehicleGetColour(CNativeState* pState, int, void* pUser)
{
    V* pVehicle = nullptr;
    if (!GetThisVehicle(pState, pUser, &pVehicle))
        return false;
    pState->ReturnNumber(pVehicle->GetColours()[Index]);
    return true;
}

// When the value is unchanged, nothing is stored or applied. Otherwise all four colours are
// copied, the one at Index is replaced, and the whole set is stored and then applied.
template <int Index> bool FunctionVehicleSetColour(CNativeState* pState, int, void* pUser)
{
    V* pVehicle = nullptr;
    uint8_t Colour;
    if (!GetThisVehicle(pState, pUser, &pVehicle) || !pState->CheckNumber(0, Colour))
        return false;
    if (pVehicle->GetColours()[Index] == Colour)
        return true; // nothing changed, nothing sent
    uint8_t Colours[4];
    std::copy(pVehicle->GetColours(), pVehicle->GetColours() + 4, Colours);
    Colours[Index] = Colour;
    pVehicle->SetColours(Colours);
    pVehicle->ApplyColourChanges();
    return true;
}

// Two colours and optionally two more, each defaulting to Default; false after the argument error.
template <typename C> bool ReadColours(CNativeState* pState, C Default, C (&Colours)[4])
{
    // The first two colours are required. The last two are read only when their argument isn't
    // null, so setColours(3, 5) gives {3, 5, 0, 0}.
    for (size_t Index = 0; Index < 4; ++Index)
    {
        Colours[Index] = Default;
        if ((Index < 2 || !pState->IsNull(Index)) && !pState->CheckNumber(Index, Colours[Index]))
            return false;
    }
    return true;
}

// Counts as a change when the vehicle was using RGB colours, even if the palette numbers match.
// The colours are always stored, but only applied when something changed.
bool FunctionVehicleSetColours(CNativeState* pState, int, void* pUser)
{
    V* pVehicle = nullptr;
    uint8_t Colours[4];
    if (!GetThisVehicle(pState, pUser, &pVehicle) || !ReadColours<uint8_t>(pState, 0, Colours))
        return false;
    const bool bChanged = pVehicle->UsesRGBColours() || !std::equal(Colours, Colours + 4, pVehicle->GetColours());
    pVehicle->SetColours(Colours);
    if (bChanged)
        pVehicle->ApplyColourChanges();
    return true;
}

// The omitted third and fourth colours default to 0xFF000000u. Switching away from palette colours
// always counts as a change.
bool FunctionVehicleSetRGBColours(CNativeState* pState, int, void* pUser)
{
    V* pVehicle = nullptr;
    uint32_t Colours[4];
    if (!GetThisVehicle(pState, pUser, &pVehicle) || !ReadColours<uint32_t>(pState, 0xFF000000u, Colours))
        return false;
    const bool bChanged = !pVehicle->UsesRGBColours() || !std::equal(Colours, Colours + 4, pVehicle->GetRGBColours());
    pVehicle->SetRGBColours(Colours);
    if (bChanged)
        pVehicle->ApplyColourChanges();
    return true;
}

// Randomising always applies, since the new colours are not compared with the old ones.
bool FunctionVehicleRandomiseColours(CNativeState* pState, int, void* pUser)
{
    V* pVehicle = nullptr;
    if (!GetThisVehicle(pState, pUser, &pVehicle))
        return false;
    pVehicle->RandomiseColours();
    pVehicle->ApplyColourChanges();
    return true;
}

bool FunctionVehicleFix(CNativeState* pState, int, void* pUser)
{
    V* pVehicle = nullptr;
    if (!GetThisVehicle(pState, pUser, &pVehicle))
        return false;
    pVehicle->Fix();
    return true;
}

// An out-of-range seat returns null instead of raising an error.
bool FunctionVehicleGetOccupant(CNativeState* pState, int, void* pUser)
{
    V* pVehicle = nullptr;
    int64_t Seat{};
    if (!GetThisVehicle(pState, pUser, &pVehicle) || !pState->CheckNumber(0, Seat))
        return false;
    const bool bSeat = Seat >= 0 && Seat < CServerPed::kSeatCount;
    pState->ReturnObject(bSeat ? pVehicle->GetOccupant(static_cast<uint8_t>(Seat)) : nullptr);
    return true;
}

// Empty seats are skipped, so an index in the array is not a seat number. The array is handed to
// the script state with ReturnAndOwn.
bool FunctionVehicleGetOccupants(CNativeState* pState, int, void* pUser)
{
    V* pVehicle = nullptr;
    if (!GetThisVehicle(pState, pUser, &pVehicle))
        return false;
    CArgumentArray* pArray = new CArgumentArray();
    for (uint8_t Seat = 0; Seat < CServerPed::kSeatCount; ++Seat)
        if (CServerPed* pPed = pVehicle->GetOccupant(Seat))
            pArray->AddObject(pPed);
    pState->ReturnAndOwn(pArray);
    return true;
}
} // namespace

// Vehicle takes the Physical class the manager already holds as its parent. Train derives from
// Vehicle and adds the track properties.
void RegisterVehicleClasses(const tElementApiContext& Api)
{
    CGTAServerManager* pManager = Api.m_pElements;
    ReflectedNamespace* pGame = Api.m_pGame;
    ReflectedClass* pVehicle = pGame->NewClass("Vehicle", pManager->GetElementClass(ELEMENT_PHYSICAL));
    pVehicle->AddProperty(pManager, "locked", ARGUMENT_BOOLEAN, FunctionGet<V, kVehicle, &V::AreDoorsLocked>,
                          FunctionVehicleSetLocked);
    pVehicle->AddProperty(pManager, "lockedStatus", ARGUMENT_INTEGER, FunctionGet<V, kVehicle, &V::GetLockState>,
                          FunctionVehicleSetLockedStatus);
    pVehicle->AddProperty(pManager, "engine", ARGUMENT_BOOLEAN, FunctionGet<V, kVehicle, &V::GetEngine>,
                          FunctionSet<V, kVehicle, bool, &V::SetEngine>);
    pVehicle->AddProperty(pManager, "colour1", ARGUMENT_INTEGER, FunctionVehicleGetColour<0>,
                          FunctionVehicleSetColour<0>);
    pVehicle->AddProperty(pManager, "colour2", ARGUMENT_INTEGER, FunctionVehicleGetColour<1>,
                          FunctionVehicleSetColour<1>);
    pVehicle->AddProperty(pManager, "colour3", ARGUMENT_INTEGER, FunctionVehicleGetColour<2>,
                          FunctionVehicleSetColour<2>);
    pVehicle->AddProperty(pManager, "colour4", ARGUMENT_INTEGER, FunctionVehicleGetColour<3>,
                          FunctionVehicleSetColour<3>);
    pVehicle->RegisterFunction("setColours", "tii|ii", FunctionVehicleSetColours, pManager);
    pVehicle->RegisterFunction("setRGBColours", "tii|ii", FunctionVehicleSetRGBColours, pManager);
    pVehicle->RegisterFunction("randomiseColours", "t", FunctionVehicleRandomiseColours, pManager);
    pVehicle->RegisterFunction("fix", "t", FunctionVehicleFix, pManager);
    pVehicle->AddProperty(pManager, "strongGrip", ARGUMENT_BOOLEAN, FunctionGet<V, kVehicle, &V::HasStrongGrip>,
                          FunctionSet<V, kVehicle, bool, &V::SetStrongGrip>);
    pVehicle->RegisterFunction("getOccupant", "ti", FunctionVehicleGetOccupant, pManager);
    pVehicle->RegisterFunction("getOccupants", "t", FunctionVehicleGetOccupants, pManager);
    pManager->AddKindClass({ELEMENT_VEHICLE, pVehicle});

    // Train properties are checked against ELEMENT_TRAIN, so they do not apply to a vehicle that
    // isn't a train.
    ReflectedClass* pTrain = pGame->NewClass("Train", pVehicle);
    pTrain->AddProperty(pManager, "track", ARGUMENT_INTEGER, FunctionGet<T, kTrain, &T::GetTrack>,
                        FunctionSet<T, kTrain, uint8_t, &T::SetTrack>);
    pTrain->AddProperty(pManager, "trackPosition", ARGUMENT_FLOAT, FunctionGet<T, kTrain, &T::GetTrackPosition>,
                        FunctionSet<T, kTrain, float, &T::SetTrackPosition>);
    pTrain->AddProperty(pManager, "speed", ARGUMENT_FLOAT, FunctionGet<T, kTrain, &T::GetSpeed>,
                        FunctionSet<T, kTrain, float, &T::SetSpeed>);
    pTrain->AddProperty(pManager, "derailed", ARGUMENT_BOOLEAN, FunctionGet<T, kTrain, &T::IsDerailed>,
                        FunctionSet<T, kTrain, bool, &T::SetDerailed>);
    pTrain->AddProperty(pManager, "headlights", ARGUMENT_BOOLEAN, FunctionGet<T, kTrain, &T::HasHeadlights>,
                        FunctionSet<T, kTrain, bool, &T::SetHeadlights>);
    pTrain->AddProperty(pManager, "taillights", ARGUMENT_BOOLEAN, FunctionGet<T, kTrain, &T::HasTaillights>,
                        FunctionSet<T, kTrain, bool, &T::SetTaillights>);
    pManager->AddKindClass({ELEMENT_TRAIN, pTrain});
}
