// CNetObjectMgr: streaming (create and delete per client), syncer choice, the machine-leave
// clean-up.
#include <cstring>
#include <memory>

#include "Engine/BinaryWriter.h"
#include "Multiplayer/CountedMessage.h"
#include "Multiplayer/ElementTypes.h"
#include "Multiplayer/NetMachines.h"
#include "Multiplayer/NetObjectMgr.h"
#include "Network/NetSystem.h"
#include "Network/Packet.h"
#include "Network/PacketIds.h"

using namespace Tarnwell3D;

namespace
{
// Create and delete messages go out reliably at low priority on channel 0, unlike sync traffic;
// the callers ignore the returned result.
bool SendToMachine(CNetMachine* machine, Packet& packet)
{
    return machine->SendPacket(&packet, PACKETPRIORITY_LOW, PACKETFLAG_RELIABLE, 0); // never to the console
}
} // namespace

// ---- Stream tests ------------------------------------------------------------------------------

CNetObjectMgr::tMachineView CNetObjectMgr::ViewMachine(CNetMachine* machine) const
{
    // Defaults for a machine without a player: dimension -1, no player, no position. m_Position is
    // only meaningful when m_bHasPosition is set.
    tMachineView view{machine, -1, false, false, {}};
    if (CNetObject* player = GetPlayer(machine))
    {
        view.m_bHasPlayer = true;
        view.m_Dimension = player->GetStreamingDimension();
        view.m_bHasPosition = player->GetPosition(view.m_Position);
    }
    return view;
}

// Returns false, leaving distance untouched, when either the client or the object has no position.
bool CNetObjectMgr::GetDistance(CNetObject* object, const tMachineView& view, float& distance)
{
    CVector3D position;
    if (!view.m_bHasPosition || !object->GetPosition(position))
        return false;
    distance = Distance(view.m_Position, position);
    return true;
}

// Builds a fresh view for this single test; the passes build one view per machine and call
// PassesStreamIn directly.
bool CNetObjectMgr::OnStreamObjectInForClient(CNetObject* object, CNetMachine* machine)
{
    return PassesStreamIn(object, ViewMachine(machine));
}

// Tests run cheapest first: dimension, then networked and per-machine existence, then distance,
// then the event handler. An object the machine syncs and that must always exist for its syncer
// skips the distance test.
bool CNetObjectMgr::PassesStreamIn(CNetObject* object, const tMachineView& view)
{
    if (!object->HasFlag(NETOBJECT_ON_ALL_DIMENSIONS) && object->GetStreamingDimension() != view.m_Dimension)
        return false;
    if (!object->HasFlag(NETOBJECT_NETWORKED) || !object->CanExistForMachine(view.m_pMachine))
        return false;
    if (object->HasFlag(NETOBJECT_DISTANCE_STREAMING) &&
        !(object->HasFlag(NETOBJECT_ALWAYS_EXIST_FOR_SYNCER) && object->GetSyncer() == view.m_pMachine))
    {
        float distance;
        // The test is strictly below the stream-in distance. With no measurable distance it fails,
        // and a NaN distance fails too because of the negated comparison.
        if (!GetDistance(object, view, distance) || !(distance < object->GetStreamInDistance()))
            return false;
    }
    // With no event sink every object that got this far is accepted. The handler can veto, and may
    // destroy the object, so callers hold a Strong reference.
    return !m_pEvents || m_pEvents->OnElementStreamIn(object, view.m_pMachine);
}

// Without a measurable distance nothing counts as out of range. Between the two distances there is
// hysteresis: with stream-in 100 and stream-out 120, an object at 110 is not created but stays if
// it already exists.
bool CNetObjectMgr::IsOutOfRange(CNetObject* object, const tMachineView& view)
{
    if (!object->HasFlag(NETOBJECT_DISTANCE_STREAMING) ||
        (object->HasFlag(NETOBJECT_ALWAYS_EXIST_FOR_SYNCER) && object->GetSyncer() == view.m_pMachine))
        return false;
    float distance;
    return GetDistance(object, view, distance) && distance > object->GetStreamOutDistance();
}

bool CNetObjectMgr::StaysFor(CNetObject* object, const tMachineView& view)
{
    // A client between two lives (no player) keeps what it has rather than losing and re-creating it.
    const bool sameDimension = object->HasFlag(NETOBJECT_ON_ALL_DIMENSIONS) || !view.m_bHasPlayer ||
                               object->GetStreamingDimension() == view.m_Dimension;
    // This is the deletion-side twin of PassesStreamIn, but it has no event veto
    // (DeleteFarAwayStuff asks OnElementStreamOut separately) and it uses the stream-out distance.
    return sameDimension && object->HasFlag(NETOBJECT_NETWORKED) && object->CanExistForMachine(view.m_pMachine) &&
           !IsOutOfRange(object, view);
}

// ---- Settled by the snapshot ------------------------------------------------------------------

uint64_t CNetObjectMgr::CreationCandidates(size_t word, uint64_t todo, const tMachineView& view,
                                           const CSlotBitset* inDimension)
{
    if (!inDimension)
        return todo; // no snapshot, or a client without a position: everything is tested exactly
    const uint64_t plain = m_Snapshot.GetPlain().Word(word) & todo;
    // Plain objects off the client's dimension, or hidden from it, can never stream in.
    const uint64_t open = plain & inDimension->Word(word) & ~m_Hidden[view.m_pMachine->GetIndex()].Word(word);
    const uint64_t placed = open & m_Snapshot.GetPlaced().Word(word);
    // Placed ones must lie near enough; the grid already left out those beyond every stream-in distance.
    const uint64_t near = placed & m_Near.Word(word);
    // Skips the distance comparison entirely when no placed candidate lies in a gathered cell.
    const uint64_t inRange = near ? m_Snapshot.MayStreamIn(word, near, view.m_Position) : 0;
    // Non-plain slots, plus open slots without a placed position, plus placed slots near enough.
    return (todo & ~plain) | (open & ~placed) | inRange;
}

uint64_t CNetObjectMgr::DeletionCandidates(size_t word, uint64_t created, const tMachineView& view,
                                           const CSlotBitset* inDimension)
{
    if (!inDimension)
        return created;
    // Plain objects that are created, in the client's dimension and not hidden can only leave by
    // distance. Every other created slot goes to the exact StaysFor test.
    const uint64_t settled = m_Snapshot.GetPlain().Word(word) & created & inDimension->Word(word) &
                             ~m_Hidden[view.m_pMachine->GetIndex()].Word(word);
    const uint64_t candidates = created & ~settled;
    const uint64_t placed = settled & m_Snapshot.GetPlaced().Word(word);
    if (!view.m_bHasPosition || !placed)
        return candidates; // without a measurable distance the placed ones stay
    // Only settled placed objects are filtered by the snapshot's stream-out comparison; the caller
    // still confirms each one with StaysFor.
    return candidates | (placed & m_Snapshot.MayStreamOut(word, view.m_Position));
}

// ---- Creating and deleting for one client ------------------------------------------------------

void CNetObjectMgr::CreateObjectsAsNeeded(CNetMachine* machine, int32_t typeMask)
{
    // The index bound matters because m_Created and m_Hidden are indexed by it.
    if (!machine || !machine->IsJoined() || !machine->AcceptsElements() || machine->GetIndex() < 0 ||
        machine->GetIndex() >= CNetObject::kMachineCount)
        return;
    // Held so that a handler dropping the machine during the walk cannot free it.
    Strong<CNetMachine> holdMachine(machine);
    const tMachineView view = ViewMachine(machine);
    const CSlotBitset& created = m_Created[machine->GetIndex()];
    const CSlotBitset* inDimension = nullptr;
    if (m_Snapshot.IsValid() && view.m_bHasPosition)
    {
        bool placedToCreate = false; // a client that has everything near needs no grid
        // Stops at the first word holding a placed slot not yet created for this client.
        for (size_t word = 0; word < CSlotBitset::kWords && !placedToCreate; ++word)
            placedToCreate = (m_Snapshot.GetPlaced().Word(word) & ~created.Word(word)) != 0;
        if (placedToCreate)
            m_Snapshot.GatherNear(view.m_Position, m_Near);
        else
            m_Near.Clear();
        // Looked up once per call; the snapshot builds a dimension's bitset on first request.
        inDimension = &m_Snapshot.GetInDimension(view.m_Dimension);
    }
    bool hasPlayer = false;
    // The message calls this lambda for each full packet and on Flush. The player id follows only
    // a packet that carried the client's own player, and hasPlayer is reset per packet.
    CCountedMessage message(PACKET_ELEMENT_CREATE, CNetSystem::kMaxMessageSize,
                            [&](Packet& packet)
                            {
                                SendToMachine(machine, packet);
                                if (hasPlayer) // the client learns its player right after its create
                                    machine->SendPlayerId(machine->GetPlayerId());
                                hasPlayer = false;
                            });
    for (size_t word = 0; word < CSlotBitset::kWords; ++word)
    {
        // Live slots not yet created for this machine.
        const uint64_t todo = m_Live.Word(word) & ~created.Word(word);
        if (!todo)
            continue;
        ForEachBit(CreationCandidates(word, todo, view, inDimension), word,
                   [&](size_t slot)
                   {
                       CNetObject* candidate = m_Slots[slot];
                       if (!candidate || candidate->IsLocal() || candidate->IsCreatedFor(machine) ||
                           !candidate->IsType(typeMask))
                           return;
                       Strong<CNetObject> object(candidate); // the stream-in handlers may destroy it
                       if (!PassesStreamIn(object, view))
                           return;
                       // Everything is re-checked because the stream-in handlers ran in between.
                       if (m_Slots[slot] != object || !object->HasFlag(NETOBJECT_REGISTERED) ||
                           object->IsCreatedFor(machine) || !machine->IsJoined())
                           return; // a handler changed the world under the walk
                       if (!object->GetSyncer() && !object->HasFlag(NETOBJECT_FORCED_SYNCER))
                           object->SetSyncer(machine, false); // before writing: the record carries the syncer
                       // Next reserves room for the length prefix plus the largest record; a
                       // record that cannot be written is skipped without marking the object
                       // created.
                       if (!WriteCreateRecord(&message.Next(sizeof(uint16_t) + kMaxRecordSize), object))
                           return;
                       object->SetCreatedFor(machine, true);
                       // The create record carries current state, so the object is not dirty for
                       // this client yet.
                       object->SetDirty(machine, false);
                       message.Added();
                       hasPlayer = hasPlayer || object->GetId() == machine->GetPlayerId();
                   });
    }
    message.Flush();
}

// Returns DestroyObject's result when a transient object is no longer created for any client. The
// caller writes a delete id only when this returns false.
bool CNetObjectMgr::StopExistingFor(CNetObject* object, CNetMachine* machine)
{
    object->SetCreatedFor(machine, false);
    if (object->GetSyncer() == machine)
        object->SetSyncer(nullptr, false);
    if (object->HasFlag(NETOBJECT_TRANSIENT) && !object->IsCreatedForAnyone())
        return DestroyObject(object);
    return false;
}

void CNetObjectMgr::DeleteFarAwayStuff(CNetMachine* machine)
{
    // Unlike creation, deletion does not require AcceptsElements.
    if (!machine || !machine->IsJoined() || machine->GetIndex() < 0 || machine->GetIndex() >= CNetObject::kMachineCount)
        return;
    Strong<CNetMachine> holdMachine(machine);
    const tMachineView view = ViewMachine(machine);
    const CSlotBitset& created = m_Created[machine->GetIndex()];
    // Only a player is needed here; DeletionCandidates itself keeps placed objects when there is
    // no position.
    const CSlotBitset* inDimension =
        m_Snapshot.IsValid() && view.m_bHasPlayer ? &m_Snapshot.GetInDimension(view.m_Dimension) : nullptr;
    Packet packet(PACKET_ELEMENT_DELETE);
    // The count is reserved up front and filled in by FinishCountedMessage once all ids are
    // written.
    BeginCountedMessage(packet);
    CBinaryWriter writer(&packet);
    uint16_t count = 0;
    for (size_t word = 0; word < CSlotBitset::kWords; ++word)
    {
        if (!created.Word(word))
            continue;
        ForEachBit(DeletionCandidates(word, created.Word(word), view, inDimension), word,
                   [&](size_t slot)
                   {
                       CNetObject* candidate = m_Slots[slot];
                       // The exact check decides; snapshot candidates that still qualify stay.
                       if (!candidate || !candidate->IsCreatedFor(machine) || StaysFor(candidate, view))
                           return;
                       Strong<CNetObject> object(candidate);
                       // A handler that returns false keeps the object on the client.
                       if (m_pEvents && !m_pEvents->OnElementStreamOut(object, machine))
                           return;
                       if (m_Slots[slot] != object || !object->IsCreatedFor(machine))
                           return; // a handler destroyed it or took it away already
                       // The id is read first because StopExistingFor may destroy the object.
                       const int32_t id = object->GetId();
                       if (!StopExistingFor(object, machine) && count < UINT16_MAX)
                       {
                           writer.WriteInt32(id);
                           ++count;
                       }
                   });
    }
    // With no ids written, no packet is sent.
    if (count == 0)
        return;
    FinishCountedMessage(packet, count);
    SendToMachine(machine, packet);
}

// Single-object create outside the stream pass, sent as a one-record message.
void CNetObjectMgr::SendCreatePacket(CNetMachine* machine, CNetObject* object)
{
    if (!machine || !object || !GASSERT(!object->IsLocal()) || !GASSERT(m_pMachines != nullptr))
        return;
    Strong<CNetObject> hold(object);
    if (object->IsCreatedFor(machine) || !OnStreamObjectInForClient(object, machine))
        return;
    // Checked again because the stream-in handler may have unregistered the object or created it
    // for this machine.
    if (!object->HasFlag(NETOBJECT_REGISTERED) || object->IsCreatedFor(machine))
        return;
    Packet packet(PACKET_ELEMENT_CREATE);
    // The record count is always 1 here.
    CBinaryWriter(&packet).WriteUInt16(1);
    if (!WriteCreateRecord(&packet, object))
        return;
    SendToMachine(machine, packet);
    object->SetCreatedFor(machine, true);
    if (!object->GetSyncer() && !object->HasFlag(NETOBJECT_FORCED_SYNCER))
        object->SetSyncer(machine, false); // after the send, so the client also hears of it
}

// ---- The stream pass ---------------------------------------------------------------------------

void CNetObjectMgr::UpdateStreaming()
{
    if (!m_pMachines)
        return;
    m_Snapshot.Build(m_Slots, m_Live); // changes made by handlers during the pass show at the next one
    for (int index = 0; index < CNetMachines::kSlotCount; ++index)
    {
        Strong<CNetMachine> machine(m_pMachines->GetMachine(index));
        if (!machine || !machine->IsJoined())
            continue;
        CreateObjectsAsNeeded(machine, ELEMENT_VEHICLE); // occupants find their vehicle
        // Handlers in the vehicle pass may have made the machine leave.
        if (!machine->IsJoined())
            continue;
        // Vehicles created just before are skipped through their created bits.
        CreateObjectsAsNeeded(machine, 0);
        DeleteFarAwayStuff(machine);
    }
    // Invalidated so that later calls outside the pass fall back to the exact per-object tests.
    m_Snapshot.Invalidate();
    // Runs after every machine's creates and deletes, so created-for state is final for this pass.
    AssignSyncers();
}

// Gives each live FIND_SYNCER object that has no syncer, and no forced one, to the lowest-index
// machine it is created for. If that machine cannot be looked up, the object stays unsynced until
// a later pass.
void CNetObjectMgr::AssignSyncers()
{
    if (!m_pMachines)
        return;
    for (size_t word = 0; word < CSlotBitset::kWords; ++word)
    {
        ForEachBit(m_Live.Word(word), word,
                   [&](size_t slot)
                   {
                       CNetObject* object = m_Slots[slot];
                       if (!object || !object->HasFlag(NETOBJECT_FIND_SYNCER) || object->GetSyncer() ||
                           object->HasFlag(NETOBJECT_FORCED_SYNCER) || object->GetLowestMachineCreatedFor() == -1)
                           return;
                       if (CNetMachine* machine = m_pMachines->GetMachine(object->GetLowestMachineCreatedFor()))
                           object->SetSyncer(machine, false);
                   });
    }
}

void CNetObjectMgr::OnMachineLeave(CNetMachine* machine)
{
    if (!machine)
        return;
    Strong<CNetMachine> holdMachine(machine);
    // Every slot is visited, not just created bits, because syncer and per-machine state must be
    // reset even where nothing was created.
    for (size_t slot = 0; slot < kSlotCount; ++slot)
    {
        if (!m_Slots[slot])
            continue;
        Strong<CNetObject> object(m_Slots[slot]);
        // Read before ResetMachine, which clears this machine's per-object state.
        const bool had = object->IsCreatedFor(machine);
        if (object->GetSyncer() == machine)
            object->SetSyncer(nullptr, false);
        object->ResetMachine(machine);
        if (had && object->HasFlag(NETOBJECT_TRANSIENT) && !object->IsCreatedForAnyone())
            DestroyObject(object);
    }
    if (CNetObject* player = GetPlayer(machine))
        DestroyObject(player);
    machine->SetPlayerId(INVALID_NETWORK_ID);
}
