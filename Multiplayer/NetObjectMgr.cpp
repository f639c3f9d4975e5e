// CNetObjectMgr: the registry (slots, ids, names), destruction and the send helpers.
#include "Multiplayer/NetObjectMgr.h"

#include "Engine/BinaryWriter.h"
#include "Engine/Context.h"
#include "Multiplayer/NetMachines.h"
#include "Network/NetCompatibilityShim.h"
#include "Network/Packet.h"
#include "Network/PacketIds.h"

using namespace Tarnwell3D;

namespace
{
constexpr int32_t kLastAutomaticId = 32767;
} // namespace

CNetObjectMgr::CNetObjectMgr() : m_Created(CNetObject::kMachineCount), m_Hidden(CNetObject::kMachineCount) {}

CNetObjectMgr::~CNetObjectMgr()
{
    // The loop stops as soon as m_Count reaches zero. It does not need to walk all 16384 slots,
    // because each successful DestroyObject lowers the count through ReleaseSlot; force lets local
    // objects through a handler veto.
    for (size_t slot = 0; slot < kSlotCount && m_Count > 0; ++slot)
        if (m_Slots[slot])
            DestroyObject(m_Slots[slot], true);
    // Whatever id and name entries are still left after the loop are dropped with the maps.
    m_Ids.clear();
    m_Names.clear();
}

// The base factory makes nothing for any type; derived managers supply real elements.
CNetObject* CNetObjectMgr::Create(int32_t)
{
    return nullptr;
}

// ---- Registry ----------------------------------------------------------------------------------

bool CNetObjectMgr::RegisterNetObject(CNetObject* object)
{
    if (!object)
        return false;
    // Returning true here takes no second reference, so a repeated registration does not keep the
    // object alive twice.
    if (object->HasFlag(NETOBJECT_REGISTERED))
        return true;
    if (object->HasFlag(NETOBJECT_DELETING))
        return false; // a destroyed object stays out: clients were told it is gone
    // The hint holds the rule that no free slot lies below it, so the search starts there. For
    // example, with slots 0..4 taken and the hint at 5, slot 5 is used and the hint becomes 6.
    size_t slot = m_FirstFreeHint;
    while (slot < kSlotCount && m_Slots[slot])
        ++slot;
    if (slot == kSlotCount)
        return false;
    m_Slots[slot] = object;
    m_FirstFreeHint = slot + 1;
    // The snapshot drops whatever it still holds for an earlier occupant of this slot.
    m_Snapshot.Forget(slot);
    object->m_Slot = slot;
    ++m_Count;
    object->SetFlag(NETOBJECT_REGISTERED, true);
    // An id is handed out only when both a transport and a machine table are set; otherwise the
    // object stays registered but local.
    if (object->IsLocal() && m_pMachines && m_pNetwork)
    {
        object->m_Id = NextAvailableId();
        m_Ids[object->m_Id] = object;
    }
    // This is the manager's one reference, given back by Release in ReleaseSlot.
    object->AddRef();
    // REGISTERED must already be set, because MachineBitsChanged ignores unregistered objects; all
    // 256 machine bits are mirrored into the bitsets here.
    for (int index = 0; index < CNetObject::kMachineCount; ++index)
        MachineBitsChanged(object, index);
    // Only objects with an id are marked live, and only live objects are streamed.
    m_Live.Set(slot, !object->IsLocal());
    object->CreateNetSyncData();
    object->CreateNetBlender();
    object->OnCreated();
    // SetName on an unregistered object does not enter the name map, so the entry is added here; a
    // same-named entry is overwritten.
    if (!object->m_Name.empty())
        m_Names[object->m_Name] = object;
    if (object->IsLocal())
        return true;
    // This finds this object's own parent by its stored id, if that parent is already registered.
    if (object->m_ParentId != INVALID_NETWORK_ID && !object->GetParent())
        if (CNetObject* parent = FromId(object->m_ParentId))
            object->SetParent(parent);
    // This adopts objects registered earlier that named this id as their parent, so the hierarchy
    // forms whatever the registration order.
    for (size_t other = 0; other < kSlotCount; ++other)
    {
        CNetObject* child = m_Slots[other];
        if (child && child != object && child->m_ParentId == object->m_Id && child->GetParent() != object)
            child->SetParent(object);
    }
    return true;
}

int32_t CNetObjectMgr::NextAvailableId()
{
    // m_NextId is 0 at first and after the last id is released, so the search restarts at 1. The
    // same happens when it has passed 32767: for example, 32768 restarts at 1.
    if (m_NextId < 1 || m_NextId > kLastAutomaticId)
        m_NextId = 1;
    int32_t candidate = m_NextId;
    // Taken ids are skipped. The wrap from INT32_MAX goes to 1, so 0 and negative ids are never
    // produced.
    while (m_Ids.count(candidate))
        candidate = candidate == INT32_MAX ? 1 : candidate + 1;
    // The next search starts just after the id handed out.
    m_NextId = candidate == INT32_MAX ? 1 : candidate + 1;
    return candidate;
}

CNetObject* CNetObjectMgr::FromId(int32_t id, int32_t type) const
{
    if (id < 0)
        return nullptr;
    auto found = m_Ids.find(id);
    // A type of 0 matches every object, since IsType then tests (m_Type & 0) == 0.
    if (found == m_Ids.end() || !found->second->IsType(type))
        return nullptr;
    return found->second;
}

CNetObject* CNetObjectMgr::FromName(const char* name, int32_t type) const
{
    if (!name)
        return nullptr;
    auto found = m_Names.find(name);
    if (found == m_Names.end() || !found->second->IsType(type))
        return nullptr;
    return found->second;
}

CNetObject* CNetObjectMgr::GetPlayer(const CNetMachine* machine) const
{
    // A player id that is not in the id map gives null.
    return machine ? FromId(machine->GetPlayerId()) : nullptr;
}

int32_t CNetObjectMgr::GetMachineDimension(const CNetMachine* machine) const
{
    CNetObject* player = GetPlayer(machine);
    return player ? player->GetStreamingDimension() : -1;
}

bool CNetObjectMgr::GetNetObjectId(CBaseObject* object, int32_t& id)
{
    CNetObject* netObject = dynamic_cast<CNetObject*>(object);
    // Objects that are not CNetObject, and local ones without an id, report no id.
    if (!netObject || netObject->IsLocal())
        return false;
    id = netObject->GetId();
    return true;
}

void CNetObjectMgr::NameChanged(CNetObject* object, const std::string& oldName)
{
    if (!oldName.empty())
    {
        // The entry is erased only if it still points at this object.
        auto found = m_Names.find(oldName);
        if (found != m_Names.end() && found->second == object)
            m_Names.erase(found); // another object of that name keeps its entry
    }
    // The new name is entered only while the object is registered.
    if (object->HasFlag(NETOBJECT_REGISTERED) && !object->m_Name.empty())
        m_Names[object->m_Name] = object;
}

void CNetObjectMgr::MachineBitsChanged(const CNetObject* object, int index)
{
    // The slot is only meaningful while the object is registered, so other objects are ignored.
    if (!object->HasFlag(NETOBJECT_REGISTERED) || index < 0 || index >= CNetObject::kMachineCount)
        return;
    const uint8_t bits = object->m_MachineInfo[index].m_Bits;
    m_Created[index].Set(object->m_Slot, (bits & tMachineInfo::kCreated) != 0);
    // Hidden means the exists bit is clear for that machine.
    m_Hidden[index].Set(object->m_Slot, (bits & tMachineInfo::kExists) == 0);
}

// ---- Destruction -------------------------------------------------------------------------------

bool CNetObjectMgr::DestroyObject(CNetObject* object, bool force)
{
    // The DELETING check stops a handler from destroying the same object again while it is being
    // destroyed.
    if (!object || object->HasFlag(NETOBJECT_DELETING) || !object->CanBeDeleted())
        return false;
    // The object must stay alive until this returns, since ReleaseSlot drops the manager's
    // reference.
    Strong<CNetObject> hold(object); // handlers and the release below must not free it under us
    object->SetFlag(NETOBJECT_DELETING, true);
    // The veto is only honoured for local objects; an object with an id is deleted for the clients
    // whatever the handler returns.
    const bool allowed = !m_pEvents || m_pEvents->OnElementDestroy(object);
    if (!object->IsLocal())
    {
        Packet packet(PACKET_ELEMENT_DELETE);
        CBinaryWriter writer(&packet);
        writer.WriteUInt16(1);
        writer.WriteInt32(object->GetId());
        for (int index = 0; index < CNetObject::kMachineCount; ++index)
        {
            // Created marks are cleared first, so any later object-related packet reaches nobody.
            object->m_MachineInfo[index].m_Bits &= ~tMachineInfo::kCreated;
            MachineBitsChanged(object, index);
        }
        object->m_LowestCreatedFor = -1;
        // The delete goes to every peer, including peers that never had the object.
        SendEveryonePacket(&packet);
    }
    else if (!allowed && !force)
    {
        object->SetFlag(NETOBJECT_DELETING, false);
        return false;
    }
    // An unregistered object keeps DELETING, so RegisterNetObject refuses it from now on.
    if (!object->HasFlag(NETOBJECT_REGISTERED))
        return true;
    if (m_pMachines && !object->IsLocal())
    {
        // The loop repeats until no machine still names this object as its player, and tells each
        // machine it finds.
        while (CNetMachine* machine = m_pMachines->FindMachineFromPlayerId(object->GetId()))
        {
            machine->SetPlayerId(INVALID_NETWORK_ID);
            machine->SendPlayerId(INVALID_NETWORK_ID);
        }
    }
    if (m_pEvents)
        m_pEvents->OnElementRemoved(object);
    // The steps run in order: data first, then Remove (hierarchy and name), then the slot release,
    // which drops the reference.
    object->ClearData();
    object->Remove();
    ReleaseSlot(object);
    return true;
}

void CNetObjectMgr::ReleaseSlot(CNetObject* object)
{
    // The id is erased before m_Id is reset below.
    if (!object->IsLocal())
        m_Ids.erase(object->m_Id);
    object->m_Id = INVALID_NETWORK_ID;
    object->m_LowestCreatedFor = -1;
    // Reset leaves only the exists bit on each machine.
    for (auto& info : object->m_MachineInfo)
        info.Reset();
    object->m_pSyncer = nullptr; // never left pointing at a client that may leave
    object->ClearWeakReferences();
    object->SetResource(nullptr);
    // Both bitsets are cleared for this slot before it can be reused.
    for (int index = 0; index < CNetObject::kMachineCount; ++index)
    {
        m_Created[index].Set(object->m_Slot, false);
        m_Hidden[index].Set(object->m_Slot, false);
    }
    m_Live.Set(object->m_Slot, false);
    m_Snapshot.Forget(object->m_Slot);
    m_Slots[object->m_Slot] = nullptr;
    // This restores the hint rule that no free slot lies below m_FirstFreeHint.
    if (object->m_Slot < m_FirstFreeHint)
        m_FirstFreeHint = object->m_Slot;
    object->m_Slot = SIZE_MAX;
    --m_Count;
    object->SetFlag(NETOBJECT_REGISTERED, false);
    // Release may free the object, so it comes after every field is touched; DestroyObject's hold
    // normally keeps it alive past here.
    object->Release();
    // With no ids in use, automatic ids restart from 1.
    if (m_Ids.empty())
        m_NextId = 0;
}

// ---- Sending -----------------------------------------------------------------------------------

bool CNetObjectMgr::SendEveryonePacket(Packet* packet, ePacketPriority priority, ePacketFlags flags, uint8_t channel)
{
    return m_pNetwork && m_pNetwork->SendEveryonePacket(packet, priority, flags, channel);
}

void CNetObjectMgr::SendPacketExcluding(Packet* packet, CNetMachine* excluded, ePacketPriority priority,
                                        ePacketFlags flags, uint8_t channel)
{
    if (!m_pMachines)
        return;
    // Machines that have not yet joined are included too.
    for (int index = 0; index < CNetMachines::kSlotCount; ++index)
    {
        CNetMachine* machine = m_pMachines->GetMachine(index);
        if (machine && machine != excluded && !machine->IsConsole())
            machine->SendPacket(packet, priority, flags, channel);
    }
}

void CNetObjectMgr::SendObjectRelatedPacket(Packet* packet, CNetObject* object, ePacketPriority priority,
                                            ePacketFlags flags, uint8_t channel)
{
    // A negative lowest index means no machine has the object; the loop below starts from that
    // index to skip the machines under it.
    if (!object || object->IsLocal() || !m_pMachines || object->m_LowestCreatedFor < 0)
        return;
    for (int index = object->m_LowestCreatedFor; index < CNetObject::kMachineCount; ++index)
    {
        if ((object->m_MachineInfo[index].m_Bits & tMachineInfo::kCreated) == 0)
            continue;
        CNetMachine* machine = m_pMachines->GetMachine(index);
        if (machine && machine->IsJoined() && !machine->IsConsole())
            machine->SendPacket(packet, priority, flags, channel);
    }
}

bool CNetObjectMgr::BuildRecord(CNetObject* object, bool create)
{
    m_Record.Reset();
    CBinaryWriter writer(&m_Record);
    // Two placeholder bytes hold the size, which is filled in later. The && chain stops at the
    // first write that fails.
    const bool written = writer.WriteUInt16(0) && object->WriteIdentifier(&m_Record) &&
                         (!create || object->WriteCreatePacket(&m_Record)) && object->WriteSyncPacket(&m_Record);
    if (!written)
    {
        Context::LogError("Failed to write the %s record of element %i", create ? "create" : "sync", object->GetId());
        return false;
    }
    // The size leaves out its own two bytes. For example, a 22-byte record gives a size of 20.
    const size_t size = static_cast<size_t>(m_Record.GetLength()) - sizeof(uint16_t);
    if (size > kMaxRecordSize)
    {
        Context::LogError("The %s record of element %i is %zu bytes, more than a record can carry",
                          create ? "create" : "sync", object->GetId(), size);
        return false;
    }
    // The size is stored low byte first: 20 becomes 0x14 0x00.
    m_Record.GetData()[0] = static_cast<unsigned char>(size);
    m_Record.GetData()[1] = static_cast<unsigned char>(size >> 8);
    return true;
}

bool CNetObjectMgr::WriteCreateRecord(Stream* stream, CNetObject* object)
{
    // The whole record, size included, is copied out; if the build fails, nothing reaches the
    // stream.
    return BuildRecord(object, true) && m_Record.WriteTo(stream, 0, static_cast<size_t>(m_Record.GetLength()));
}

bool CNetObjectMgr::WriteSyncRecord(Stream* stream, CNetObject* object)
{
    return BuildRecord(object, false) && m_Record.WriteTo(stream, 0, static_cast<size_t>(m_Record.GetLength()));
}
