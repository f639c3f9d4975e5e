// The replicated element base: flags, syncer, dimension, family, data and per-machine state.
#include "Multiplayer/NetObject.h"

#include <cstring>

#include "Engine/BinaryReader.h"
#include "Engine/BinaryWriter.h"
#include "Engine/Context.h"
#include "Engine/OS.h"
#include "Engine/StringManager.h"
#include "Multiplayer/DataMap.h"
#include "Multiplayer/NetMachines.h"
#include "Multiplayer/NetObjectMgr.h"
#include "Network/Packet.h"
#include "Network/PacketIds.h"

using namespace Tarnwell3D;

namespace
{
// Messages about elements carry an entry count; the server always sends one entry.
constexpr uint16_t kOneEntry = 1;

// A departed machine has index -1 and is rejected here, so m_MachineInfo is never indexed with it
// or past kMachineCount.
bool IsValidMachine(const CNetMachine* machine)
{
    return machine && machine->GetIndex() >= 0 && machine->GetIndex() < CNetObject::kMachineCount;
}
} // namespace

CNetObject::CNetObject(CNetObjectMgr* manager, int32_t type) : m_pManager(manager), m_Type(type) {}

CNetObject::~CNetObject()
{
    // The manager's destroy runs first; these hold only for objects it never had or let go cleanly.
    GASSERT(m_Id == INVALID_NETWORK_ID);
    GASSERT(m_pParent == nullptr);
    GASSERT(m_ChildCount == 0);
}

CArgument* CNetObject::CreateArgument()
{
    // The argument carries the id and the manager, so it can find the element again through the
    // manager.
    return new CArgumentNetObject(this, m_Id, m_pManager);
}

ReflectedClass* CNetObject::GetReflectedClass()
{
    if (m_pReflectedClass)
        return m_pReflectedClass;
    // The class is looked up by this element's type, and is null without a manager.
    return m_pManager ? m_pManager->GetElementClass(m_Type) : nullptr;
}

void CNetObject::StampSyncTime()
{
    // The tick count is cut to 32 bits.
    m_LastSyncTime = static_cast<uint32_t>(OS::GetTicks());
}

void CNetObject::BeginMessage(Packet& packet) const
{
    // Every element message opens with the entry count 1 and this element's id.
    CBinaryWriter writer(&packet);
    writer.WriteUInt16(kOneEntry);
    writer.WriteInt32(m_Id);
}

void CNetObject::SendToCreated(Packet* packet)
{
    // Local elements are never announced; the manager chooses which machines receive the packet.
    if (m_pManager && !IsLocal())
        m_pManager->SendObjectRelatedPacket(packet, this);
}

// ---- Syncer ----------------------------------------------------------------------------------

void CNetObject::SetSyncer(CNetMachine* machine, bool forced)
{
    if (machine && !machine->IsPresent())
        machine = nullptr; // a departed machine can never sync
    if (machine != GetSyncer())
    {
        // Leaving a machine on a transient element also drops the flag that kept the element
        // existing for that syncer.
        if (GetSyncer() && HasFlag(NETOBJECT_TRANSIENT))
            SetFlag(NETOBJECT_ALWAYS_EXIST_FOR_SYNCER, false);
        m_pSyncer = machine;
        // The log line appears only when this server's own machine becomes the syncer.
        if (machine && m_pManager && m_pManager->GetMachines() && m_pManager->GetMachines()->GetOurMachine() == machine)
            Context::Log("Became syncer of %i", m_Id);
        Packet packet(PACKET_ELEMENT_SYNCER);
        BeginMessage(packet);
        CBinaryWriter(&packet).WriteInt32(machine ? machine->GetIndex() : -1);
        SendToCreated(&packet);
    }
    // The forced flag is rewritten even when the syncer is unchanged, and a null syncer is never
    // forced.
    SetFlag(NETOBJECT_FORCED_SYNCER, machine && forced);
    if (!machine && HasFlag(NETOBJECT_TRANSIENT))
        SetFlag(NETOBJECT_ALWAYS_EXIST_FOR_SYNCER, false);
}

void CNetObject::SetSyncerId(int32_t index)
{
    // A forced syncer ignores syncer ids from the wire. An index out of range gives a null machine
    // from GetMachine, which clears the syncer.
    if (HasFlag(NETOBJECT_FORCED_SYNCER))
        return;
    CNetMachines* machines = m_pManager ? m_pManager->GetMachines() : nullptr;
    SetSyncer(machines ? machines->GetMachine(index) : nullptr, false);
}

// ---- Hierarchy, dimension, name ----------------------------------------------------------------

bool CNetObject::AddChild(CNetObject* child)
{
    // Children sit in a fixed array. A child takes the first empty entry, and false comes back
    // when every entry is taken.
    for (auto& slot : m_pChildren)
    {
        if (!slot)
        {
            slot = child;
            ++m_ChildCount;
            return true;
        }
    }
    return false;
}

void CNetObject::RemoveChild(CNetObject* child)
{
    for (auto& slot : m_pChildren)
    {
        if (slot == child)
        {
            slot = nullptr;
            --m_ChildCount;
            return;
        }
    }
}

bool CNetObject::SetParent(CNetObject* parent)
{
    if (parent == m_pParent)
        return false;
    // The new parent's ancestors are walked. For example, if A is B's parent, B.SetParent is fine
    // but A.SetParent(B) finds A and is refused.
    for (CNetObject* ancestor = parent; ancestor; ancestor = ancestor->m_pParent)
        if (ancestor == this)
            return false; // a cycle would make every walk up the tree endless
    if (m_pParent)
        m_pParent->RemoveChild(this);
    // The old link is dropped first. If the new parent has no free child entry, the element is
    // left without a parent and no message is sent.
    m_pParent = nullptr;
    if (parent)
    {
        if (!parent->AddChild(this))
            return false;
        m_pParent = parent;
    }
    Packet packet(PACKET_ELEMENT_PARENT);
    BeginMessage(packet);
    CBinaryWriter(&packet).WriteInt32(parent ? parent->GetId() : INVALID_NETWORK_ID);
    SendToCreated(&packet);
    return true;
}

void CNetObject::Remove()
{
    // Detaching first sends the parent change for this element before its children go.
    SetParent(nullptr);
    for (CNetObject* slot : m_pChildren)
    {
        if (!slot)
            continue;
        // The Strong reference keeps the child alive while the manager destroys it.
        Strong<CNetObject> child(slot);
        if (m_pManager)
            m_pManager->DestroyObject(child, true);
        if (child->m_pParent == this)
            child->SetParent(nullptr); // it refused, or it was never registered
    }
    if (m_pManager && !m_Name.empty())
    {
        // The name is cleared while NameChanged runs so the manager sees it given up, then
        // restored so that it can still be read.
        const std::string name = m_Name;
        m_Name.clear();
        m_pManager->NameChanged(this, name); // drops the entry only when it is ours
        m_Name = name;
    }
}

void CNetObject::SetDimension(int32_t dimension)
{
    if (dimension == m_Dimension)
        return;
    m_Dimension = dimension;
    Packet packet(PACKET_ELEMENT_DIMENSION);
    BeginMessage(packet);
    CBinaryWriter(&packet).WriteInt32(dimension);
    SendToCreated(&packet);
}

int32_t CNetObject::GetStreamingDimension() const
{
    // An attached element streams in its parent's dimension: a parent in 3 makes the child stream
    // in 3 whatever its own value.
    return m_pParent ? m_pParent->GetDimension() : m_Dimension;
}

void CNetObject::SetName(const char* name)
{
    // The old name is passed to the manager. A message is sent even when the name did not change.
    const std::string oldName = m_Name;
    m_Name = name ? name : "";
    if (m_pManager)
        m_pManager->NameChanged(this, oldName);
    Packet packet(PACKET_ELEMENT_NAME);
    BeginMessage(packet);
    CBinaryWriter(&packet).WriteString(m_Name.data(), m_Name.size());
    SendToCreated(&packet);
}

// ---- Script data -------------------------------------------------------------------------------

bool CNetObject::StoreData(const char* key, const CArgument* value)
{
    // StoreData changes only this server's copy and sends nothing. It fails only when the value
    // cannot be cloned.
    if (!value || value->GetType() == ARGUMENT_NIL)
    {
        m_Data.Remove(key);
        return true;
    }
    CArgument* copy = value->Clone();
    if (!copy)
        return false;
    m_Data.Set(key, copy);
    return true;
}

bool CNetObject::SetData(const char* key, const CArgument* value, bool sync)
{
    if (!key)
        return false;
    const bool removes = !value || value->GetType() == ARGUMENT_NIL;
    Strong<CArgument> copy;
    if (!removes)
    {
        // The clone is adopted so that each early return releases it; Detach below hands its
        // reference to the map.
        copy = Strong<CArgument>::Adopt(value->Clone());
        if (!copy || (sync && !HasWireForm(copy)))
            return false; // never announce what the server itself cannot keep or the clients read
    }
    if (sync)
    {
        Packet packet(PACKET_ELEMENT_DATA);
        BeginMessage(packet);
        CBinaryWriter(&packet).WriteUInt16(kOneEntry);
        WriteDataEntry(&packet, key, copy);
        SendToCreated(&packet);
    }
    if (removes)
        m_Data.Remove(key);
    else
        m_Data.Set(key, copy.Detach());
    return true;
}

bool CNetObject::RemoveData(const char* key)
{
    // Remove reports whether the key existed, so an absent key sends nothing.
    if (!key || !m_Data.Remove(key))
        return false;
    Packet packet(PACKET_ELEMENT_DATA);
    BeginMessage(packet);
    CBinaryWriter(&packet).WriteUInt16(kOneEntry);
    WriteDataEntry(&packet, key, nullptr);
    SendToCreated(&packet);
    return true;
}

void CNetObject::ClearData()
{
    m_Data.Clear();
    Packet packet(PACKET_ELEMENT_DATA_CLEAR);
    BeginMessage(packet);
    SendToCreated(&packet);
}

// ---- Per-machine state -------------------------------------------------------------------------

bool CNetObject::HasMachineBit(const CNetMachine* machine, uint8_t bit) const
{
    return IsValidMachine(machine) && (m_MachineInfo[machine->GetIndex()].m_Bits & bit) != 0;
}

void CNetObject::SetMachineBit(CNetMachine* machine, uint8_t bit, bool on)
{
    if (!IsValidMachine(machine))
        return;
    uint8_t& bits = m_MachineInfo[machine->GetIndex()].m_Bits;
    // For example, bits 0b101 with bit 0b001 cleared become 0b100.
    bits = on ? (bits | bit) : (bits & ~bit);
    // Changes to the dirty bit alone do not notify the manager.
    if (m_pManager && bit != tMachineInfo::kDirty)
        m_pManager->MachineBitsChanged(this, machine->GetIndex());
}

void CNetObject::UpdateLowestCreatedFor(int index)
{
    // Only losing the lowest index needs a rescan. Indexes below it had no created bit, so the
    // scan starts above it: with 3 and 7 created, removing 3 scans from 4 and finds 7.
    if (m_LowestCreatedFor != index)
        return;
    m_LowestCreatedFor = -1;
    for (int next = index + 1; next < kMachineCount; ++next)
    {
        if (m_MachineInfo[next].m_Bits & tMachineInfo::kCreated)
        {
            m_LowestCreatedFor = next;
            return;
        }
    }
}

void CNetObject::SetCreatedFor(CNetMachine* machine, bool created)
{
    if (!IsValidMachine(machine))
        return;
    const int index = machine->GetIndex();
    SetMachineBit(machine, tMachineInfo::kCreated, created);
    if (created)
    {
        // A new created machine can only lower the minimum, so no scan is needed.
        if (m_LowestCreatedFor == -1 || index < m_LowestCreatedFor)
            m_LowestCreatedFor = index;
    }
    else
        UpdateLowestCreatedFor(index);
}

void CNetObject::ClearExistsFor()
{
    for (int index = 0; index < kMachineCount; ++index)
    {
        // The kExists bit is set for every machine index, and the manager is told once per index.
        m_MachineInfo[index].m_Bits |= tMachineInfo::kExists;
        if (m_pManager)
            m_pManager->MachineBitsChanged(this, index);
    }
}

void CNetObject::SetDirty(bool dirty)
{
    // The dirty bit is changed for all machines without notifying the manager, matching
    // SetMachineBit.
    for (auto& info : m_MachineInfo)
        info.m_Bits = dirty ? (info.m_Bits | tMachineInfo::kDirty) : (info.m_Bits & ~tMachineInfo::kDirty);
}

void CNetObject::ResetMachine(CNetMachine* machine)
{
    if (!IsValidMachine(machine))
        return;
    // The created bit is cleared through SetCreatedFor first, so the lowest created index is
    // recomputed before Reset wipes the entry.
    SetCreatedFor(machine, false);
    m_MachineInfo[machine->GetIndex()].Reset();
    if (m_pManager)
        m_pManager->MachineBitsChanged(this, machine->GetIndex());
}

bool CNetObject::GetDistanceToMachine(CNetMachine* machine, float& distance)
{
    CNetObject* player = m_pManager ? m_pManager->GetPlayer(machine) : nullptr;
    CVector3D from;
    CVector3D to;
    // False, with distance unchanged, when the machine has no player or either position is
    // unknown.
    if (!player || !player->GetPosition(from) || !GetPosition(to))
        return false;
    distance = Distance(from, to);
    return true;
}

bool CNetObject::WriteIdentifier(Stream* stream) const
{
    CBinaryWriter writer(stream);
    // The type comes before the id.
    return writer.WriteInt32(m_Type) && writer.WriteInt32(m_Id);
}

// ---- Streaming and sync tests ------------------------------------------------------------------

bool CNetObject::CanExistForMachine(CNetMachine* machine)
{
    return HasFlag(NETOBJECT_NETWORKED) && HasFlag(NETOBJECT_DEFAULT_EXISTANCE) && ExistsFor(machine);
}

bool CNetObject::CanSendSync()
{
    if (!HasFlag(NETOBJECT_SEND_SYNC) || !HasFlag(NETOBJECT_NETWORKED))
        return false;
    // An attached element that syncs only when detached sends no sync.
    return !m_pParent || !HasFlag(NETOBJECT_ONLY_SYNC_IF_DETACHED);
}

bool CNetObject::CanSendSync(CNetMachine* machine)
{
    if (!HasFlag(NETOBJECT_SEND_SYNC) || !HasFlag(NETOBJECT_NETWORKED))
        return false;
    // An attached element that syncs only when detached is skipped for a machine that already has
    // its parent. A sync never goes to its own syncer, and an element without a syncer sends none.
    if (m_pParent && HasFlag(NETOBJECT_ONLY_SYNC_IF_DETACHED) && m_pParent->IsCreatedFor(machine))
        return false;
    return GetSyncer() && GetSyncer() != machine;
}

// ---- Records -----------------------------------------------------------------------------------

bool CNetObject::WriteCreatePacket(Stream* stream)
{
    CBinaryWriter writer(stream);
    StampSyncTime();
    // The field order, syncer index, parent id, dimension, name and data map, is the order
    // ReadCreatePacket expects.
    return writer.WriteInt32(GetSyncer() ? GetSyncer()->GetIndex() : -1) &&
           writer.WriteInt32(m_pParent ? m_pParent->GetId() : INVALID_NETWORK_ID) && writer.WriteInt32(m_Dimension) &&
           writer.WriteString(m_Name.data(), m_Name.size()) && WriteDataMap(stream, m_Data);
}

bool CNetObject::WriteSyncPacket(Stream*)
{
    // The base record has no fields; it only stamps the sync time.
    StampSyncTime();
    return true;
}

bool CNetObject::ReadSyncPacket(Stream*)
{
    StampSyncTime();
    return true;
}

bool CNetObject::ReadCreatePacket(Stream* stream)
{
    CBinaryReader reader(stream);
    int32_t syncer;
    int32_t parent;
    int32_t dimension;
    if (!reader.ReadInt32(&syncer) || !reader.ReadInt32(&parent) || !reader.ReadInt32(&dimension))
        return false;
    size_t length = 0;
    char* name = reader.ReadString(&length);
    if (!name)
        return false;
    SetSyncerId(syncer);
    // Only the parent's id is kept here; no parent link is made.
    m_ParentId = parent;
    m_Dimension = dimension;
    // For example, a name of 4 bytes reading "ab", a zero byte and "c" has strlen 2, so the
    // element gets an empty name.
    SetName(strlen(name) == length ? name : nullptr); // a name with zero bytes inside is refused
    GFree(name);
    uint16_t count;
    if (!reader.ReadUInt16(&count))
        return false;
    for (uint16_t i = 0; i < count; ++i)
    {
        char* key = reader.ReadString(nullptr);
        uint8_t kind;
        if (!key || !reader.ReadUInt8(&kind))
        {
            GFree(key);
            return false;
        }
        // Element references are built with the manager so they can be resolved. A kind that
        // cannot be made gives null and fails the read.
        Strong<CArgument> value = Strong<CArgument>::Adopt(
            kind == ARGUMENT_NETOBJECT ? new CArgumentNetObject(nullptr, INVALID_NETWORK_ID, m_pManager)
                                       : CArgument::Create(kind));
        if (value)
            value->SetResolver(m_pManager);
        // A failure partway through returns false, with the entries already read still stored.
        const bool stored = value && value->Read(stream) && StoreData(key, value);
        GFree(key);
        if (!stored)
            return false;
    }
    return true;
}

bool CNetObject::ApplySyncRecord(Stream* window, CNetMachine* sender)
{
    CUnlimitedStream saved;
    // The current state is saved first so that a bad record can be undone.
    if (!WriteSyncPacket(&saved))
        return false;
    // The record must fill the window exactly: a 20-byte window whose read takes 16 bytes leaves 4
    // and is rolled back.
    const bool whole = ReadSyncPacket(window) && window->GetRemaining() == 0;
    if (!whole)
    {
        saved.Rewind();
        ReadSyncPacket(&saved); // back to the state before the record
        return false;
    }
    // OnSyncRead runs only after a whole record has been applied.
    OnSyncRead(sender);
    return true;
}
