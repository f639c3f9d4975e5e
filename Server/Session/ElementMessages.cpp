// The handlers of the element messages clients send, each reading its record only after checking
// that the sender may act on the element, so a client changes only what it simulates.
#include "Server/Session/ElementMessages.h"

#include "Engine/ArgumentArray.h"
#include "Engine/BinaryReader.h"
#include "Engine/BinaryWriter.h"
#include "Multiplayer/GTAClient.h"
#include "Network/Packet.h"
#include "Network/PacketIds.h"
#include "Server/Elements/Ped.h"
#include "Server/Elements/Pickup.h"
#include "Server/Elements/Vehicle.h"
#include "Multiplayer/NetMachines.h"
#include "Server/World/GTAServerManager.h"
#include "Server/Services/ServerSettings.h"

using namespace Tarnwell3D;

namespace
{
// The action byte of PACKET_PED_ENTER_EXIT_VEHICLE. HandlePedEnterExitVehicle drops a message with
// any other value before it relays or triggers anything.
enum eEnterExitAction : uint8_t
{
    ACTION_EXIT = 1,
    ACTION_ENTER_DOOR = 2,
    ACTION_ENTER = 3,
};

// The element of the id and kind that the client syncs, or null.
template <typename T> T* FindSyncedBy(IDispatchHost& Server, CGTAClient* pClient, int32_t Id, int32_t Type)
{
    // FromId is asked for the given kind, so the static_cast relies on that lookup. An unknown id,
    // or an element that another client (or no client) syncs, gives null, and every caller then
    // returns without acting.
    CNetObject* pObject = Server.GetElements().FromId(Id, Type);
    return pObject != nullptr && pObject->GetSyncer() == pClient ? static_cast<T*>(pObject) : nullptr;
}

// Bytes after the ped id, by message; the server relays them without reading their meaning.
size_t RelayedBytes(uint32_t Id)
{
    // Each count must stay at or below 9, the size of the Fields buffer in HandlePedRelay. For
    // example, PACKET_PED_RELAY_D gives 4, so four bytes after the ped id are read and then
    // written back into the relay unchanged.
    switch (Id)
    {
    case PACKET_PED_FALL:
        return 9; // int32 a, int32 b, int8 c
    case PACKET_PED_RELAY_A:
        return 9; // uint8, uint32, uint32
    case PACKET_PED_RELAY_B:
    case PACKET_PED_RELAY_C:
        return 1;
    case PACKET_PED_RELAY_D:
        return 4;
    default:
        return 0; // jump, crouch, uncrouch, relay F
    }
}

// The scripts' event of a ped action message, for those that have one: the ped, and for a fall
// the message's three values.
void TriggerPedAction(IDispatchHost& Server, uint32_t Id, CServerPed* pPed, const uint8_t* pFields)
{
    // Only these four ids have a scripts' event. Relay A to D and F give null and return before
    // any arguments are built.
    const char* pszEvent = Id == PACKET_PED_FALL       ? "OnPedFall"
                           : Id == PACKET_PED_JUMP     ? "OnPedJump"
                           : Id == PACKET_PED_CROUCH   ? "OnPedCrouch"
                           : Id == PACKET_PED_UNCROUCH ? "OnPedUncrouch"
                                                       : nullptr;
    if (pszEvent == nullptr)
        return;
    CArgumentArray Arguments;
    Arguments.AddObject(pPed);
    if (Id == PACKET_PED_FALL)
    {
        // The fall fields are 9 bytes: A in bytes 0 to 3, B in bytes 4 to 7, and a signed byte in
        // byte 8. A byte of 0xFF therefore reaches the scripts as -1, not 255.
        int32_t A;
        int32_t B;
        memcpy(&A, pFields, 4); // little-endian on the wire, as on every host we build for
        memcpy(&B, pFields + 4, 4);
        Arguments.AddNumber(A);
        Arguments.AddNumber(B);
        Arguments.AddNumber(static_cast<int32_t>(static_cast<int8_t>(pFields[8])));
    }
    Server.GetElements().TriggerEvent(pszEvent, Arguments);
}

// Accepts only the range (0, 2]. A scale of 0, any negative value, or anything above 2 makes
// HandlePedRelayE drop the whole message.
bool IsRelayedScale(float Value)
{
    return Value > 0.0f && Value <= 2.0f; // NaN fails both
}
} // namespace

namespace ElementMessages
{
void HandleSync(IDispatchHost& Server, CGTAClient* pClient, Stream* pPayload)
{
    // The sender gets a sync reply only when ProcessSync accepted its record and the server runs
    // the replay sync method. The priority and flags of that reply come from the settings.
    if (Server.GetElements().ProcessSync(pClient, pPayload) && Server.GetSettings().m_SyncMethod == SYNC_METHOD_REPLAY)
        Server.GetElements().SendSync(pClient, Server.GetSettings().m_SyncPriority, Server.GetSettings().m_SyncFlags);
}

void HandleElementDelete(IDispatchHost& Server, CGTAClient* pClient, Stream* pPayload)
{
    // The count comes first, then that many ids. A payload that ends early stops the loop, but ids
    // already handled stay handled.
    CBinaryReader Reader(pPayload);
    uint16_t Count;
    if (!Reader.ReadUInt16(&Count))
        return;
    CGTAServerManager& Elements = Server.GetElements();
    for (uint16_t i = 0; i < Count; ++i)
    {
        int32_t Id;
        if (!Reader.ReadInt32(&Id))
            return;
        // The strong reference keeps the object alive across DestroyObject and the flag and syncer
        // calls below.
        Strong<CNetObject> pObject(Elements.FromId(Id));
        if (!pObject)
            continue;
        // Clearing this client first matters: IsCreatedForAnyone below then ignores it, so a
        // transient element this client held last is destroyed.
        pObject->SetCreatedFor(pClient, false);
        const bool bSyncer = pObject->GetSyncer() == pClient;
        // This branch runs only when the client deletes its own player, syncs it, and the player
        // has the always-exist flag. It destroys the player and ignores the rest of the list.
        if (Id == pClient->GetPlayerId() && bSyncer && pObject->HasFlag(NETOBJECT_ALWAYS_EXIST_FOR_SYNCER))
        {
            Elements.DestroyObject(pObject); // the client gave up its own player
            return;
        }
        if (pObject->HasFlag(NETOBJECT_TRANSIENT) && !pObject->IsCreatedForAnyone())
        {
            Elements.DestroyObject(pObject);
            continue;
        }
        // Anything else only stops existing for this client; a client cannot sync what it lacks.
        if (bSyncer && !pObject->HasFlag(NETOBJECT_FORCED_SYNCER))
            pObject->SetSyncer(nullptr, false);
    }
}

void HandleRequestSyncer(IDispatchHost& Server, CGTAClient* pClient, Stream* pPayload)
{
    int32_t Id;
    if (!CBinaryReader(pPayload).ReadInt32(&Id))
        return;
    CNetObject* pObject = Server.GetElements().FromId(Id);
    // All four conditions must hold: the element exists, the client has a copy of it, it may sync
    // it, and no script has forced the syncer.
    if (pObject == nullptr || !pObject->IsCreatedFor(pClient) || !pObject->CanBeSyncer(pClient) ||
        pObject->HasFlag(NETOBJECT_FORCED_SYNCER))
        return;
    pObject->SetSyncer(pClient, false);
}

void HandlePedEnterExitVehicle(IDispatchHost& Server, CGTAClient* pClient, Stream* pPayload)
{
    CBinaryReader Reader(pPayload);
    int32_t PedId;
    uint8_t Action;
    if (!Reader.ReadInt32(&PedId) || !Reader.ReadUInt8(&Action))
        return;
    CServerPed* pPed = FindSyncedBy<CServerPed>(Server, pClient, PedId, ELEMENT_PED);
    if (pPed == nullptr)
        return;
    // The relay is built with the ped id and action first. For an entry, the vehicle id is
    // appended only after the scripts' event has let the entry stand.
    Strong<CServerPed> Hold(pPed); // the scripts' handlers may destroy it
    Packet Relay(PACKET_PED_ENTER_EXIT_VEHICLE);
    CBinaryWriter Writer(&Relay);
    Writer.WriteInt32(pPed->GetId());
    Writer.WriteUInt8(Action);
    // An exit is relayed only for a ped that is in a vehicle. A true result from TriggerEvent ends
    // the handler without relaying, and the same holds for entries.
    if (Action == ACTION_EXIT)
    {
        if (pPed->GetVehicleId() == INVALID_NETWORK_ID)
            return;
        CArgumentArray Arguments;
        Arguments.AddObject(pPed);
        Arguments.AddObject(Server.GetElements().FromId(pPed->GetVehicleId()));
        if (Server.GetElements().TriggerEvent("OnPedExitVehicle", Arguments))
            return;
    }
    else if (Action == ACTION_ENTER_DOOR || Action == ACTION_ENTER)
    {
        int32_t VehicleId;
        if (!Reader.ReadInt32(&VehicleId))
            return;
        CNetObject* pVehicle = Server.GetElements().FromId(VehicleId, ELEMENT_VEHICLE);
        if (pVehicle == nullptr)
            return;
        CArgumentArray Arguments;
        Arguments.AddObject(pPed);
        Arguments.AddObject(pVehicle);
        // The third argument is 1 for ACTION_ENTER_DOOR and 0 for ACTION_ENTER.
        Arguments.AddNumber(Action == ACTION_ENTER_DOOR ? 1 : 0);
        if (Server.GetElements().TriggerEvent("OnPedEnterVehicle", Arguments))
            return;
        // The element is looked up again instead of reusing the pointer, because an event handler
        // may have destroyed the vehicle.
        pVehicle = Server.GetElements().FromId(VehicleId, ELEMENT_VEHICLE); // a handler may have destroyed it
        if (pVehicle == nullptr)
            return;
        if (!pVehicle->HasFlag(NETOBJECT_FORCED_SYNCER)) // a script's choice of syncer stands
            pVehicle->SetSyncer(pPed->GetSyncer(), false);
        Writer.WriteInt32(VehicleId);
    }
    else
        return;
    // The relay goes out through the ped's object-related send, not to everyone.
    Server.GetElements().SendObjectRelatedPacket(&Relay, pPed);
}

void HandlePedWasted(IDispatchHost& Server, CGTAClient* pClient, Stream* pPayload)
{
    CBinaryReader Reader(pPayload);
    int32_t PedId;
    int32_t AttackerId;
    uint8_t Details[2];
    // Ped id, attacker id and two detail bytes must all be present. A short message changes
    // nothing.
    if (!Reader.ReadInt32(&PedId) || !Reader.ReadInt32(&AttackerId) || !Reader.ReadUInt8(Details, 2))
        return;
    CServerPed* pPed = FindSyncedBy<CServerPed>(Server, pClient, PedId, ELEMENT_PED);
    if (pPed == nullptr)
        return;
    // The ped is marked wasted before the event runs, so handlers already see that state.
    pPed->SetWasted(true);
    CArgumentArray Arguments;
    Arguments.AddObject(pPed);
    // A negative attacker id passes a null attacker. Otherwise the attacker is whatever FromId
    // returns for that id.
    Arguments.AddObject(AttackerId < 0 ? nullptr : Server.GetElements().FromId(AttackerId));
    Arguments.AddNumber(static_cast<int32_t>(Details[0]));
    Arguments.AddNumber(static_cast<int32_t>(Details[1]));
    Arguments.AddObject(pClient);
    Server.GetElements().TriggerEvent("OnPedWasted", Arguments);
}

void HandleVehicleEngine(IDispatchHost& Server, CGTAClient* pClient, Stream* pPayload)
{
    CBinaryReader Reader(pPayload);
    int32_t Id;
    uint8_t On;
    if (!Reader.ReadInt32(&Id) || !Reader.ReadUInt8(&On))
        return;
    // The engine state changes only on the server's vehicle, and this handler relays nothing
    // itself.
    if (CServerVehicle* pVehicle = FindSyncedBy<CServerVehicle>(Server, pClient, Id, ELEMENT_VEHICLE))
        pVehicle->SetEngine(On != 0);
}

void HandleVehicleSiren(IDispatchHost& Server, CGTAClient* pClient, Stream* pPayload)
{
    CBinaryReader Reader(pPayload);
    int32_t Id;
    uint8_t On;
    if (!Reader.ReadInt32(&Id) || !Reader.ReadUInt8(&On))
        return;
    CServerVehicle* pVehicle = FindSyncedBy<CServerVehicle>(Server, pClient, Id, ELEMENT_VEHICLE);
    // A message that repeats the current siren state is dropped, so only real changes are relayed.
    if (pVehicle == nullptr || pVehicle->GetSiren() == (On != 0))
        return;
    pVehicle->SetSiren(On != 0);
    Packet Relay(PACKET_VEHICLE_SIREN);
    CBinaryWriter Writer(&Relay);
    Writer.WriteInt32(pVehicle->GetId());
    // Any nonzero byte goes out as 1, so receivers only ever see 0 or 1.
    Writer.WriteUInt8(On != 0 ? 1 : 0);
    Server.GetElements().SendObjectRelatedPacket(&Relay, pVehicle);
}

template <uint32_t TId> void HandlePedRelay(IDispatchHost& Server, CGTAClient* pClient, Stream* pPayload)
{
    CBinaryReader Reader(pPayload);
    int32_t PedId;
    uint8_t Fields[9];
    const size_t Size = RelayedBytes(TId);
    // For ids whose RelayedBytes is 0, only the ped id is read, and an empty Write follows.
    if (!Reader.ReadInt32(&PedId) || (Size > 0 && !Reader.Read(Fields, Size)))
        return;
    CServerPed* pPed = FindSyncedBy<CServerPed>(Server, pClient, PedId, ELEMENT_PED);
    if (pPed == nullptr)
        return;
    Strong<CServerPed> Hold(pPed); // the scripts' handlers may destroy it
    // TriggerPedAction reads Fields only for a fall, the one case where all 9 bytes were read.
    TriggerPedAction(Server, TId, pPed, Fields);
    Packet Relay(TId);
    CBinaryWriter Writer(&Relay);
    Writer.WriteInt32(pPed->GetId());
    Writer.Write(Fields, Size);
    // Every client except the sender gets the relay, since the sender already acted locally.
    Server.GetElements().SendPacketExcluding(&Relay, pClient);
}

// The template is defined in this file, so each id the dispatch names needs an explicit
// instantiation here. An id missing from this list has no code to link against.
template void HandlePedRelay<PACKET_PED_FALL>(IDispatchHost&, CGTAClient*, Stream*);
template void HandlePedRelay<PACKET_PED_JUMP>(IDispatchHost&, CGTAClient*, Stream*);
template void HandlePedRelay<PACKET_PED_CROUCH>(IDispatchHost&, CGTAClient*, Stream*);
template void HandlePedRelay<PACKET_PED_UNCROUCH>(IDispatchHost&, CGTAClient*, Stream*);
template void HandlePedRelay<PACKET_PED_RELAY_A>(IDispatchHost&, CGTAClient*, Stream*);
template void HandlePedRelay<PACKET_PED_RELAY_B>(IDispatchHost&, CGTAClient*, Stream*);
template void HandlePedRelay<PACKET_PED_RELAY_C>(IDispatchHost&, CGTAClient*, Stream*);
template void HandlePedRelay<PACKET_PED_RELAY_D>(IDispatchHost&, CGTAClient*, Stream*);
template void HandlePedRelay<PACKET_PED_RELAY_F>(IDispatchHost&, CGTAClient*, Stream*);

void HandlePedRelayE(IDispatchHost& Server, CGTAClient* pClient, Stream* pPayload)
{
    CBinaryReader Reader(pPayload);
    int8_t Kind;
    int32_t PedId;
    // The kind must be 1 or 2. The ped id follows it, and a message with any other kind is dropped
    // before more is read.
    if (!Reader.ReadInt8(&Kind) || !Reader.ReadInt32(&PedId) || (Kind != 1 && Kind != 2))
        return;
    CVector3D Vectors[2];
    float Scale;
    // Kind 2 carries two vectors before the scale, and kind 1 carries the scale alone. The relay
    // keeps that same layout.
    if ((Kind == 2 && !Reader.ReadVector3D(Vectors, 2)) || !Reader.ReadSingle(&Scale) || !IsRelayedScale(Scale))
        return;
    CServerPed* pPed = FindSyncedBy<CServerPed>(Server, pClient, PedId, ELEMENT_PED);
    if (pPed == nullptr)
        return;
    Packet Relay(PACKET_PED_RELAY_E);
    CBinaryWriter Writer(&Relay);
    Writer.WriteInt8(Kind);
    Writer.WriteInt32(pPed->GetId());
    if (Kind == 2)
        Writer.WriteVector3D(Vectors, 2);
    Writer.WriteSingle(Scale);
    Server.GetElements().SendPacketExcluding(&Relay, pClient);
}

void HandlePickupCollected(IDispatchHost& Server, CGTAClient* pClient, Stream* pPayload)
{
    CBinaryReader Reader(pPayload);
    int32_t PickupId;
    int32_t PedId;
    if (!Reader.ReadInt32(&PickupId) || !Reader.ReadInt32(&PedId))
        return;
    // The pickup must be synced by the sender, but the ped only has to exist, so the scripts'
    // event may name a ped that another client syncs.
    CServerPickup* pPickup = FindSyncedBy<CServerPickup>(Server, pClient, PickupId, ELEMENT_PICKUP);
    CNetObject* pPed = Server.GetElements().FromId(PedId, ELEMENT_PED);
    if (pPickup == nullptr || pPed == nullptr)
        return;
    CArgumentArray Arguments;
    Arguments.AddObject(pPickup);
    Arguments.AddObject(pPed);
    Server.GetElements().TriggerEvent("OnPickupCollected", Arguments);
}
} // namespace ElementMessages
