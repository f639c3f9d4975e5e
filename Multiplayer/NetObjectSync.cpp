// CNetObjectMgr: the sync messages in both directions. Outgoing sync is state that the next pass
// supersedes, so it is cut into complete messages that each fit one datagram and travel
// unreliably, a peer that is behind is skipped for the pass instead of queueing more, and with
// distance bands far objects are sent every second or fourth pass instead of every pass.
#include "Engine/BinaryReader.h"
#include "Engine/StreamRangeStream.h"
#include "Multiplayer/CountedMessage.h"
#include "Multiplayer/NetMachines.h"
#include "Multiplayer/NetObjectMgr.h"
#include "Network/NetCompatibilityShim.h"
#include "Network/NetSystem.h"
#include "Network/Packet.h"
#include "Network/PacketIds.h"

using namespace Tarnwell3D;

namespace
{
constexpr uint32_t kNotWritten = UINT32_MAX;
constexpr uint32_t kUnwritable = UINT32_MAX - 1;
constexpr uint8_t kSyncChannel = 1;
// Closer than this share of the stream-in distance an object is synced every pass; from there to
// the stream-in distance every second pass; beyond it (until it streams out) every fourth.
constexpr float kNearBand = 0.5f;

// Sync is never sent reliably: a lost record is replaced by the next pass's.
ePacketFlags SyncFlags(ePacketFlags flags)
{
    return static_cast<ePacketFlags>(flags & ~PACKETFLAG_RELIABLE);
}
} // namespace

uint32_t CNetObjectMgr::GetSyncBand(CNetObject* object, const tMachineView& view)
{
    float distance;
    if (!object->HasFlag(NETOBJECT_DISTANCE_STREAMING) || !GetDistance(object, view, distance))
        return 1;
    const float streamIn = object->GetStreamInDistance();
    if (distance < streamIn * kNearBand)
        return 1;
    return distance < streamIn ? 2 : 4;
}

bool CNetObjectMgr::IsBehind(CNetMachine* machine) const
{
    return m_pNetwork && m_pNetwork->GetNetSystem()->IsPeerBehind(machine->GetPeer());
}

void CNetObjectMgr::SendSync(CNetMachine* machine, ePacketPriority priority, ePacketFlags flags)
{
    if (!machine || machine->GetIndex() < 0 || machine->GetIndex() >= CNetObject::kMachineCount)
        return;
    CCountedMessage message(PACKET_SYNC, kMaxSyncMessageSize,
                            [&](Packet& packet)
                            { machine->SendPacket(&packet, priority, SyncFlags(flags), kSyncChannel); });
    const CSlotBitset& created = m_Created[machine->GetIndex()];
    for (size_t word = 0; word < CSlotBitset::kWords; ++word)
    {
        ForEachBit(created.Word(word), word,
                   [&](size_t slot)
                   {
                       CNetObject* object = m_Slots[slot];
                       if (!object || !object->HasFlag(NETOBJECT_SEND_SYNC) || object->IsLocal() ||
                           !object->CanSendSync(machine) || !BuildRecord(object, false))
                           return;
                       const size_t length = static_cast<size_t>(m_Record.GetLength());
                       m_Record.WriteTo(&message.Next(length), 0, length);
                       object->SetDirty(machine, false);
                       message.Added();
                   });
    }
    message.Flush();
}

void CNetObjectMgr::SendAllSync(ePacketPriority priority, ePacketFlags flags)
{
    if (!m_pMachines)
        return;
    ++m_SyncPass;
    m_SyncOffsets.assign(kSlotCount, kNotWritten);
    m_SyncCache.Reset();
    for (int index = 0; index < CNetMachines::kSlotCount; ++index)
    {
        CNetMachine* machine = m_pMachines->GetMachine(index);
        if (!machine || !machine->IsJoined() || machine->IsConsole())
            continue;
        if (IsBehind(machine))
            continue; // its next pass sends the then-latest state
        const tMachineView view = ViewMachine(machine);
        CCountedMessage message(PACKET_SYNC, kMaxSyncMessageSize,
                                [&](Packet& packet)
                                { machine->SendPacket(&packet, priority, SyncFlags(flags), kSyncChannel); });
        const CSlotBitset& created = m_Created[index];
        for (size_t word = 0; word < CSlotBitset::kWords; ++word)
        {
            ForEachBit(created.Word(word), word,
                       [&](size_t slot)
                       {
                           CNetObject* object = m_Slots[slot];
                           if (!object || !object->HasFlag(NETOBJECT_SEND_SYNC) || object->IsLocal() ||
                               !object->CanSendSync(machine))
                               return;
                           if (m_bSyncDistanceBands && (m_SyncPass + slot) % GetSyncBand(object, view) != 0)
                               return; // staggered by slot, so each pass carries a share of the far ones
                           uint32_t& offset = m_SyncOffsets[slot];
                           if (offset == kNotWritten)
                           {
                               const long start = m_SyncCache.GetLength();
                               offset =
                                   WriteSyncRecord(&m_SyncCache, object) ? static_cast<uint32_t>(start) : kUnwritable;
                           }
                           if (offset == kUnwritable)
                               return;
                           const unsigned char* record = m_SyncCache.GetData() + offset;
                           const size_t length = sizeof(uint16_t) + (record[0] | (record[1] << 8));
                           message.Next(length).Write(record, length);
                           object->SetDirty(machine, false);
                           message.Added();
                       });
        }
        message.Flush();
    }
}

bool CNetObjectMgr::ProcessSync(CNetMachine* sender, Stream* payload)
{
    CBinaryReader reader(payload);
    uint16_t count;
    if (!reader.ReadUInt16(&count))
        return false;
    for (uint16_t record = 0; record < count; ++record)
    {
        uint16_t size;
        int32_t unused;
        int32_t id;
        if (!reader.ReadUInt16(&size) || !reader.ReadInt32(&unused) || !reader.ReadInt32(&id) || size < 8)
            return false;
        const size_t body = size - 8u;
        if (body > payload->GetRemaining())
            return false; // a record that runs past the message is never half-applied
        const long start = payload->Tell();
        CNetObject* object = FromId(id);
        if (object && object->GetSyncer() == sender)
        {
            Strong<CNetObject> hold(object);
            Strong<Stream> window = Strong<Stream>::Adopt(new CStreamRangeStream(payload, start, body));
            if (object->ApplySyncRecord(window, sender))
                object->SetDirty(true);
        }
        payload->Seek(start + static_cast<long>(body), SEEK_SET);
    }
    return true;
}
