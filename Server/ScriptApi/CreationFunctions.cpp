// The creation functions of the namespace "gta" (vehicles, buildings,
// objects, peds, players, blips, pickups, markers), spawnPlayer, the camera functions and the
// GTA IV session functions. Each receives the manager as its user pointer. A failed creation
// raises its error and leaves no element behind.
#include "Server/ScriptApi/ElementApi.h"

#include "Engine/BinaryWriter.h"
#include "Engine/LogThrottle.h"
#include "Engine/Reflection.h"
#include "Multiplayer/GTAClient.h"
#include "Network/Packet.h"
#include "Network/PacketIds.h"
#include "Server/ScriptApi/ElementMembers.h"
#include "Server/Elements/Blip.h"
#include "Server/Elements/Marker.h"
#include "Server/Elements/Pickup.h"
#include "Server/Elements/Player.h"
#include "Server/Elements/Train.h"
#include "Server/App/BaseServer.h"
#include "Server/World/VehicleColours.h"

using namespace Tarnwell3D;
using ElementMembers::Manager;

namespace
{
// createVehicle makes a train element instead of a plain vehicle when it is given this model.
constexpr int32_t kTrainModel = 124;
// Ped type given to every ped from createPed; player elements keep whatever type Create gave them.
constexpr int32_t kScriptPedType = 21;
constexpr uint8_t kDefaultBlipSize = 2;
constexpr uint8_t kDefaultPickupType = 2;
// Radius that createSphere uses when the script omits it.
constexpr float kDefaultSphereRadius = 3.0f;
// Colour of the chat line a client gets when spawnPlayer finds no room for its player.
constexpr uint32_t kNoRoomColour = 0xFFFF0000; // opaque red

// The optional position at Index; (0, 0, 0) when absent. False after the argument error.
bool ReadPosition(CNativeState* pState, size_t Index, CVector3D& Position)
{
    // The reset comes first, so an absent argument leaves the origin and a failed read leaves no
    // partial value behind.
    Position = CVector3D();
    if (pState->IsNull(Index))
        return true;
    if (!pState->CheckVector3D(Index, Position))
        return false;
    // Rejects NaN and infinities in any axis. For example, (0, inf, 0) raises the error and
    // returns false.
    return (std::isfinite(Position.x) && std::isfinite(Position.y) && std::isfinite(Position.z)) ||
           pState->Error("position must be finite");
}

// An optional number at Index, Default when absent; false after the argument error.
template <typename N> bool ReadOptional(CNativeState* pState, size_t Index, N Default, N& Value)
{
    // The default is stored first, so a null argument returns true with Value already set.
    Value = Default;
    return pState->IsNull(Index) || pState->CheckNumber(Index, Value);
}

// For a bool Value this exact non-template overload wins over the template with N = bool, so
// booleans go through CheckBoolean rather than CheckNumber.
bool ReadOptional(CNativeState* pState, size_t Index, bool bDefault, bool& bValue)
{
    bValue = bDefault;
    return pState->IsNull(Index) || pState->CheckBoolean(Index, bValue);
}

// A new element of the type owned by the calling resource, not yet registered.
template <typename T> Strong<T> Make(CNativeState* pState, CGTAServerManager* pManager, int32_t Type)
{
    // Adopt takes over the reference that Create returns, and the pointer is null when Create
    // fails. When the Strong pointer dies, an element never registered goes with it.
    Strong<T> pElement = Strong<T>::Adopt(static_cast<T*>(pManager->Create(Type)));
    if (pElement.Get() != nullptr)
        pElement->SetResource(pState->GetResource());
    return pElement;
}

// Registers the element; when the table is full the operator is warned, once a minute at most
// however many creations fail (each still raises its script error).
bool Register(CGTAServerManager* pManager, CNetObject* pElement)
{
    if (pManager->RegisterNetObject(pElement))
        return true;
    // Only a failure at a full table is logged, and any other refusal passes silently. For
    // example, with kSlotCount slots, a count of kSlotCount - 1 already counts as full.
    if (pManager->GetCount() + 1 >= CNetObjectMgr::kSlotCount)
    {
        // A single static throttle serves every caller of Register, so all element types share one
        // rate of warnings.
        static CLogThrottle s_Warnings(1);
        s_Warnings.Log("the element table", LOGTYPE_WARN,
                       "The element table is full (%zu elements): new elements and players cannot be created",
                       pManager->GetCount());
    }
    return false;
}

// Registers the element and returns it; otherwise the error and nothing is left.
bool RegisterAndReturn(CNativeState* pState, CGTAServerManager* pManager, CNetObject* pElement, const char* pszError)
{
    // A null element gets the same error as a failed registration. The text goes through "%s" so
    // any percent sign in it is never read as a format.
    if (pElement == nullptr || !Register(pManager, pElement))
        return pState->Error("%s", pszError);
    pState->ReturnObject(pElement);
    return true;
}

// Whether the configured game has the vehicle model: its colour table lists every one it has.
bool FunctionIsVehicleModel(CNativeState* pState, int, void* pUser)
{
    int32_t Model{};
    if (!pState->CheckNumber(0, Model))
        return false;
    CVehicleColours* pColours = Manager(pUser)->GetVehicleColours();
    // Negative models answer false without a lookup, and so does a game with no colour table.
    pState->ReturnBoolean(Model >= 0 && pColours != nullptr && pColours->HasModel(static_cast<uint32_t>(Model)));
    return true;
}

bool FunctionCreateVehicle(CNativeState* pState, int, void* pUser)
{
    int32_t Model{};
    CVector3D Position;
    if (!pState->CheckNumber(0, Model) || !ReadPosition(pState, 1, Position))
        return false;
    CGTAServerManager* pManager = Manager(pUser);
    Strong<CServerVehicle> pVehicle =
        Make<CServerVehicle>(pState, pManager, Model == kTrainModel ? ELEMENT_TRAIN : ELEMENT_VEHICLE);
    if (pVehicle.Get() == nullptr)
        return pState->Error("Failed to create vehicle");
    pVehicle->SetModelIndex(Model); // also rolls the model's colours
    // On failure the error is raised, and the unregistered vehicle is released with pVehicle on
    // return.
    if (!Register(pManager, pVehicle))
        return pState->Error("Failed to create vehicle");
    pVehicle->SetPosition(Position);
    pState->ReturnObject(pVehicle.Get());
    return true;
}

// A building or object: the model at the position.
template <int32_t Type> bool FunctionCreateEntity(CNativeState* pState, int, void* pUser)
{
    // The template parameter picks the message, so each instantiation reports its own element
    // kind.
    const char* pszError = Type == ELEMENT_BUILDING ? "Failed to create building" : "Failed to create object";
    int32_t Model{};
    CVector3D Position;
    if (!pState->CheckNumber(0, Model) || !ReadPosition(pState, 1, Position))
        return false;
    Strong<CServerEntity> pEntity = Make<CServerEntity>(pState, Manager(pUser), Type);
    if (pEntity.Get() == nullptr)
        return pState->Error("%s", pszError);
    pEntity->SetModelIndex(Model);
    pEntity->SetPosition(Position);
    return RegisterAndReturn(pState, Manager(pUser), pEntity, pszError);
}

// A ped (type 21) or a player element bound to no client; both announce their spawn.
template <int32_t Type> bool FunctionCreatePed(CNativeState* pState, int, void* pUser)
{
    const char* pszError = Type == ELEMENT_PLAYER ? "Failed to create player" : "Failed to create ped";
    int32_t Model{};
    CVector3D Position;
    if (!pState->CheckNumber(0, Model) || !ReadPosition(pState, 1, Position))
        return false;
    Strong<CServerPed> pPed = Make<CServerPed>(pState, Manager(pUser), Type);
    if (pPed.Get() == nullptr)
        return pState->Error("%s", pszError);
    pPed->SetModelIndex(Model);
    pPed->SetPosition(Position);
    // Only ELEMENT_PED gets the script ped type, and the same template serves createPlayer.
    if (Type == ELEMENT_PED)
        pPed->SetPedType(kScriptPedType);
    // When registration fails, OnSpawned never runs, so nothing announces a spawn for an element
    // that does not exist.
    if (!RegisterAndReturn(pState, Manager(pUser), pPed, pszError))
        return false;
    pPed->OnSpawned();
    return true;
}

// Icon or colour: a non-zero icon is stored and flagged, else the colour is.
void SetBlipLook(CServerBlip* pBlip, int32_t Icon, uint32_t Colour)
{
    // A non-zero icon wins and the colour is dropped. For example, Icon 5 stores 5 and sets
    // kIconFlag, while Icon 0 stores Colour.
    if (Icon != 0)
    {
        pBlip->SetIconOrColour(static_cast<uint32_t>(Icon));
        pBlip->SetBlipFlags(pBlip->GetBlipFlags() | CServerBlip::kIconFlag);
    }
    else
        pBlip->SetIconOrColour(Colour);
}

bool FunctionCreateBlip(CNativeState* pState, int, void* pUser)
{
    int32_t Icon{};
    CVector3D Position;
    uint8_t Size;
    uint32_t Colour;
    if (!pState->CheckNumber(0, Icon) || !ReadPosition(pState, 1, Position) ||
        !ReadOptional(pState, 2, kDefaultBlipSize, Size) || !ReadOptional(pState, 3, 0u, Colour))
        return false;
    Strong<CServerBlip> pBlip = Make<CServerBlip>(pState, Manager(pUser), ELEMENT_BLIP);
    if (pBlip.Get() == nullptr)
        return pState->Error("Failed to create blip");
    pBlip->SetPosition(Position);
    pBlip->SetSize(Size);
    SetBlipLook(pBlip, Icon, Colour);
    return RegisterAndReturn(pState, Manager(pUser), pBlip, "Failed to create blip");
}

bool FunctionCreateBlipAttachedTo(CNativeState* pState, int, void* pUser)
{
    CGTAServerManager* pManager = Manager(pUser);
    CNetObject* pTarget = nullptr;
    int32_t Icon;
    uint8_t Size;
    uint32_t Colour;
    bool bFlagA;
    bool bFlagB;
    if (!ElementArguments::GetArgument(pState, pManager->GetBaseElementClass(), 0, false, &pTarget) ||
        !pState->CheckNumber(1, Icon) || !ReadOptional(pState, 2, kDefaultBlipSize, Size) ||
        !ReadOptional(pState, 3, 0u, Colour) || !ReadOptional(pState, 4, true, bFlagA) ||
        !ReadOptional(pState, 5, false, bFlagB))
        return false;
    Strong<CServerBlip> pBlip = Make<CServerBlip>(pState, pManager, ELEMENT_BLIP);
    if (pBlip.Get() == nullptr)
        return pState->Error("Failed to create blip");
    pBlip->SetSize(Size);
    // These assignments replace every flag bit; SetBlipLook runs after them so that its kIconFlag
    // is ORed in rather than lost.
    pBlip->SetBlipFlags((bFlagA ? 1 : 0) | (bFlagB ? 2 : 0));
    SetBlipLook(pBlip, Icon, Colour);
    // The parent is attached only after registration; either failure destroys the blip through the
    // manager, because by then it may already be registered.
    if (!pManager->RegisterNetObject(pBlip) || !pBlip->SetParent(pTarget))
    {
        pManager->DestroyObject(pBlip, true);
        return pState->Error("Failed to create blip");
    }
    pState->ReturnObject(pBlip.Get());
    return true;
}

bool FunctionCreatePickup(CNativeState* pState, int, void* pUser)
{
    int32_t Model{};
    CVector3D Position;
    uint8_t Type;
    if (!pState->CheckNumber(0, Model) || !ReadPosition(pState, 1, Position) ||
        !ReadOptional(pState, 2, kDefaultPickupType, Type))
        return false;
    // The type is read as a uint8_t, and zero is refused before any element is made.
    if (Type == 0)
        return pState->Error("Pickup type 0 is invalid");
    Strong<CServerPickup> pPickup = Make<CServerPickup>(pState, Manager(pUser), ELEMENT_PICKUP);
    if (pPickup.Get() == nullptr)
        return pState->Error("Failed to create pickup");
    pPickup->SetModel(Model);
    pPickup->SetPosition(Position);
    pPickup->SetPickupType(Type);
    return RegisterAndReturn(pState, Manager(pUser), pPickup, "Failed to create pickup");
}

bool FunctionCreateSphere(CNativeState* pState, int, void* pUser)
{
    CVector3D Position;
    float Radius;
    if (!ReadPosition(pState, 0, Position) || !ReadOptional(pState, 1, kDefaultSphereRadius, Radius))
        return false;
    // A radius of 0 is accepted, while negative values and NaN are refused.
    if (!std::isfinite(Radius) || Radius < 0)
        return pState->Error("radius must be a finite number of at least 0");
    Strong<CServerMarker> pMarker = Make<CServerMarker>(pState, Manager(pUser), ELEMENT_MARKER);
    if (pMarker.Get() == nullptr)
        return pState->Error("Failed to create marker");
    pMarker->SetPosition(Position);
    pMarker->SetRadius(Radius);
    return RegisterAndReturn(pState, Manager(pUser), pMarker, "Failed to create marker");
}

bool GetClientArgument(CNativeState* pState, void* pUser, size_t Index, CNetMachine** ppClient)
{
    return ElementArguments::GetArgument(pState, Manager(pUser)->GetClientClass(), Index, false, ppClient);
}

bool FunctionSpawnPlayer(CNativeState* pState, int, void* pUser)
{
    CGTAServerManager* pManager = Manager(pUser);
    CNetMachine* pClient = nullptr;
    CVector3D Position;
    float Heading;
    int32_t Model;
    uint8_t Interior;
    int32_t Dimension;
    if (!GetClientArgument(pState, pUser, 0, &pClient) || !ReadPosition(pState, 1, Position) ||
        !ReadOptional(pState, 2, 0.0f, Heading) || !ReadOptional(pState, 3, 0, Model) ||
        !ReadOptional(pState, 4, uint8_t(0), Interior) || !ReadOptional(pState, 5, 0, Dimension))
        return false;
    if (!std::isfinite(Heading))
        return pState->Error("heading must be finite");
    if (pClient->IsConsole())
        return pState->Error("The console cannot be spawned");
    // The client's earlier player is removed before the new one exists, so a registration failure
    // below leaves the client with no player.
    pManager->DespawnPlayer(pClient);
    Strong<CServerPlayer> pPlayer =
        Strong<CServerPlayer>::Adopt(static_cast<CServerPlayer*>(pManager->Create(ELEMENT_PLAYER)));
    pPlayer->SetModelIndex(Model);
    // The client is made the player's syncer before registration.
    pPlayer->SetSyncer(pClient, true);
    pPlayer->SetHeading(Heading);
    pPlayer->SetPosition(Position);
    pPlayer->SetInterior(Interior);
    pPlayer->SetDimension(Dimension);
    if (!Register(pManager, pPlayer))
    {
        // A full table is reported to the client in chat while the script gets null, not an error.
        static const char kNoRoom[] = "You cannot be spawned: the server has no room for more elements.";
        pManager->GetServer()->SendChat(pClient, kNoRoom, sizeof(kNoRoom) - 1, kNoRoomColour);
        pState->ReturnNull();
        return true;
    }
    // The client's player first: its streaming dimension is its player's, so only then can the
    // element be created for it; the client learns its player once it has the element.
    pPlayer->SetName(pClient->GetName().c_str());
    pClient->SetPlayerId(pPlayer->GetId());
    pManager->SendCreatePacket(pClient, pPlayer);
    pManager->SendPlayer(pClient);
    pPlayer->OnSpawned();
    pState->ReturnObject(pPlayer.Get());
    return true;
}

// ---- Camera ----

bool FunctionFadeCamera(CNativeState* pState, int, void* pUser)
{
    CNetMachine* pClient = nullptr;
    bool bFadeIn;
    float Duration;
    uint32_t Colour;
    if (!GetClientArgument(pState, pUser, 0, &pClient) || !pState->CheckBoolean(1, bFadeIn) ||
        !ReadOptional(pState, 2, 1.0f, Duration) || !ReadOptional(pState, 3, 0u, Colour))
        return false;
    Packet Message(PACKET_FADE_CAMERA);
    CBinaryWriter Writer(&Message);
    // Bit 0 marks a fade in and bit 1 marks a colour. For example, a fade in with colour
    // 0xFF000000 writes 3, the duration and then the colour. A colour of 0 is never sent.
    Writer.WriteUInt8((bFadeIn ? 1 : 0) | (Colour != 0 ? 2 : 0));
    Writer.WriteSingle(Duration);
    if (Colour != 0)
        Writer.WriteUInt32(Colour);
    // Sent reliably at low priority on channel 0; the script gets no return value.
    pClient->SendPacket(&Message, PACKETPRIORITY_LOW, PACKETFLAG_RELIABLE, 0);
    return true;
}

bool GetThisGTAClient(CNativeState* pState, void* pUser, CGTAClient** ppClient)
{
    return ElementArguments::GetThis(pState, Manager(pUser)->GetClientClass(), ppClient);
}

bool FunctionClientGetCameraInterior(CNativeState* pState, int, void* pUser)
{
    CGTAClient* pClient = nullptr;
    if (!GetThisGTAClient(pState, pUser, &pClient))
        return false;
    pState->ReturnNumber(pClient->GetCameraInterior());
    return true;
}

bool FunctionClientSetCameraInterior(CNativeState* pState, int, void* pUser)
{
    CGTAClient* pClient = nullptr;
    uint8_t Interior;
    if (!GetThisGTAClient(pState, pUser, &pClient) || !pState->CheckNumber(0, Interior))
        return false;
    // The value is stored on the client before the packet is built, so a later read of
    // cameraInterior matches what was sent.
    pClient->SetCameraInterior(Interior);
    Packet Message(PACKET_CAMERA_INTERIOR);
    CBinaryWriter(&Message).WriteUInt8(Interior);
    pClient->SendPacket(&Message, PACKETPRIORITY_LOW, PACKETFLAG_RELIABLE, 0);
    return true;
}

// ---- GTA IV sessions ----

bool CheckGTAIV(CNativeState* pState, void* pUser)
{
    // Like the other checks here, it relies on Error returning false, so on any other game the
    // caller stops with that error.
    return Manager(pUser)->IsGTAIV() || pState->Error("GTA IV specific function.");
}

// The member pointer picks QuickMatch or HostSession. The game is checked before the arguments, so
// other games get the GTA IV error whatever the arguments are.
template <bool (CGTAClient::*Start)(int32_t, int32_t)> bool FunctionStartSession(CNativeState* pState, int, void* pUser)
{
    CGTAClient* pClient = nullptr;
    int32_t GameMode;
    int32_t Episode;
    if (!CheckGTAIV(pState, pUser) ||
        !ElementArguments::GetArgument(pState, Manager(pUser)->GetClientClass(), 0, false, &pClient) ||
        !pState->CheckNumber(1, GameMode) || !pState->CheckNumber(2, Episode))
        return false;
    (pClient->*Start)(GameMode, Episode);
    return true;
}

bool FunctionJoinSession(CNativeState* pState, int, void* pUser)
{
    CGTAClient* pClient = nullptr;
    CGTAClient* pHost = nullptr;
    ReflectedClass* pClientClass = Manager(pUser)->GetClientClass();
    // Both the client and the host must be Client objects, and null is refused for either.
    if (!CheckGTAIV(pState, pUser) || !ElementArguments::GetArgument(pState, pClientClass, 0, false, &pClient) ||
        !ElementArguments::GetArgument(pState, pClientClass, 1, false, &pHost))
        return false;
    pClient->JoinSession(pHost);
    return true;
}
} // namespace

void RegisterCreationFunctions(const tElementApiContext& Api)
{
    CGTAServerManager* pManager = Api.m_pElements;
    ReflectedNamespace* pGame = Api.m_pGame;
    ReflectedNamespace* pGlobal = Api.m_pGlobal;
    // Creation functions live in the game namespace; spawnPlayer and a second fadeCamera are
    // registered on the global namespace below.
    pGame->RegisterFunction("createVehicle", "i|v", FunctionCreateVehicle, pManager);
    pGame->RegisterFunction("isVehicleModel", "i", FunctionIsVehicleModel, pManager);
    pGame->RegisterFunction("createBuilding", "i|v", FunctionCreateEntity<ELEMENT_BUILDING>, pManager);
    pGame->RegisterFunction("createObject", "i|v", FunctionCreateEntity<ELEMENT_OBJECT>, pManager);
    pGame->RegisterFunction("createPed", "i|v", FunctionCreatePed<ELEMENT_PED>, pManager);
    pGame->RegisterFunction("createPlayer", "i|v", FunctionCreatePed<ELEMENT_PLAYER>, pManager);
    pGame->RegisterFunction("createBlip", "iv|ii", FunctionCreateBlip, pManager);
    pGame->RegisterFunction("createBlipAttachedTo", "xi|iibb", FunctionCreateBlipAttachedTo, pManager);
    pGame->RegisterFunction("createPickup", "i|vi", FunctionCreatePickup, pManager);
    pGame->RegisterFunction("createSphere", "v|f", FunctionCreateSphere, pManager);
    pGame->RegisterFunction("fadeCamera", "xb|fi", FunctionFadeCamera, pManager);
    pGame->RegisterFunction("quickMatch", "xii", FunctionStartSession<&CGTAClient::QuickMatch>, pManager);
    pGame->RegisterFunction("hostSession", "xii", FunctionStartSession<&CGTAClient::HostSession>, pManager);
    pGame->RegisterFunction("joinSession", "xx", FunctionJoinSession, pManager);

    pGlobal->RegisterFunction("spawnPlayer", "xv|fiii", FunctionSpawnPlayer, pManager);
    pGlobal->RegisterFunction("fadeCamera", "xb|fi", FunctionFadeCamera, pManager, true);
    // GetClientClass must already return the class here, so RegisterClientClass has to run before
    // this function.
    pManager->GetClientClass()->AddProperty(pManager, "cameraInterior", ARGUMENT_INTEGER,
                                            FunctionClientGetCameraInterior, FunctionClientSetCameraInterior);
}
