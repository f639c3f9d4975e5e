// One participant (a client or the console): identity, address, rights, player id and its data.
#include "Multiplayer/NetMachine.h"

#include "Engine/BinaryWriter.h"
#include "Multiplayer/DataMap.h"
#include "Multiplayer/NetMachines.h"
#include "Multiplayer/NetObjectMgr.h"
#include "Network/NetCompatibilityShim.h"
#include "Network/Packet.h"
#include "Network/PacketIds.h"

using namespace Tarnwell3D;

namespace
{
// Messages about clients carry an entry count; the server always sends one entry.
constexpr uint16_t kOneEntry = 1;

// Packet for a message about one machine: the header, the entry count and the index.
void BeginClientMessage(Packet& packet, int32_t index)
{
    // Every client message opens this way: the entry count 1, then the machine's index, by which
    // receivers find the machine.
    CBinaryWriter writer(&packet);
    writer.WriteUInt16(kOneEntry);
    writer.WriteInt32(index);
}
} // namespace

CNetMachine::CNetMachine(CNetMachines* machines, CNetObjectMgr* manager) : m_pMachines(machines), m_pManager(manager) {}

ReflectedClass* CNetMachine::GetReflectedClass()
{
    // A class set on this machine wins; otherwise the manager's client class is used, and the
    // result is null without a manager.
    if (m_pReflectedClass)
        return m_pReflectedClass;
    return m_pManager ? m_pManager->GetClientClass() : nullptr;
}

uint8_t CNetMachine::GetFlags() const
{
    // An administrator console gives 1 | 2 = 3; a plain client gives 0.
    return (m_bAdministrator ? 1 : 0) | (m_bConsole ? 2 : 0);
}

void CNetMachine::SetAdministrator(bool administrator)
{
    // An unchanged right sends nothing, so repeated calls cause no traffic.
    if (administrator == m_bAdministrator)
        return;
    m_bAdministrator = administrator;
    SendUpdate();
}

bool CNetMachine::SetPlayerId(int32_t id)
{
    if (id == m_PlayerId)
        return false;
    m_PlayerId = id;
    Packet packet(PACKET_CLIENT_PLAYER);
    BeginClientMessage(packet, m_Index);
    CBinaryWriter(&packet).WriteInt32(id);
    Broadcast(&packet);
    return true;
}

bool CNetMachine::SendPlayerId(int32_t id)
{
    // Before the client has joined, nothing is sent and false is returned.
    if (!m_bJoined)
        return false;
    Packet packet(PACKET_PLAYER);
    CBinaryWriter(&packet).WriteInt32(id);
    return SendPacket(&packet, PACKETPRIORITY_LOW, PACKETFLAG_RELIABLE, 0);
}

bool CNetMachine::SendUpdate()
{
    Packet packet(PACKET_CLIENT_UPDATE);
    BeginClientMessage(packet, m_Index);
    CBinaryWriter(&packet).WriteUInt8(GetFlags());
    return Broadcast(&packet);
}

bool CNetMachine::SetData(const char* key, const CArgument* value, bool sync)
{
    if (!IsPresent() || !key)
        return false;
    // A null or nil value means removal: it is not cloned, and it goes to the wire as a removal
    // entry.
    const bool removes = !value || value->GetType() == ARGUMENT_NIL;
    CArgument* copy = nullptr;
    if (!removes)
    {
        copy = value->Clone();
        if (!copy)
            return false;
    }
    if (sync)
    {
        if (!HasWireForm(copy))
        {
            copy->Release();
            return false; // the clients could not read it; keep them and the server in step
        }
        Packet packet(PACKET_CLIENT_DATA);
        BeginClientMessage(packet, m_Index);
        // After the index comes a second count of 1, so the record carries exactly one key.
        CBinaryWriter(&packet).WriteUInt16(kOneEntry);
        WriteDataEntry(&packet, key, copy);
        Broadcast(&packet);
    }
    // The map changes only after the broadcast; the clone made above is what the map keeps.
    if (removes)
        m_Data.Remove(key);
    else
        m_Data.Set(key, copy);
    return true;
}

bool CNetMachine::RemoveData(const char* key)
{
    // Remove reports whether the key was there, so an absent key sends nothing.
    if (!IsPresent() || !key || !m_Data.Remove(key))
        return false;
    Packet packet(PACKET_CLIENT_DATA);
    BeginClientMessage(packet, m_Index);
    CBinaryWriter(&packet).WriteUInt16(kOneEntry);
    // A null value writes the entry as a removal, the same form SetData sends for nil.
    WriteDataEntry(&packet, key, nullptr);
    Broadcast(&packet);
    return true;
}

void CNetMachine::ClearData()
{
    // The map is emptied even for a departed machine; only the broadcast is then skipped.
    m_Data.Clear();
    Packet packet(PACKET_CLIENT_DATA_CLEAR);
    BeginClientMessage(packet, m_Index);
    Broadcast(&packet);
}

bool CNetMachine::Broadcast(Packet* packet)
{
    if (!IsPresent() || !m_pMachines)
        return false;
    return m_pMachines->SendToAll(packet, PACKETPRIORITY_LOW, PACKETFLAG_RELIABLE, 0);
}

bool CNetMachine::SendPacket(Packet* packet, ePacketPriority priority, ePacketFlags flags, uint8_t channel)
{
    // The console has no peer and never receives packets. Every other machine needs a live slot, a
    // peer and a transport.
    if (m_bConsole || !IsPresent() || !m_pPeer || !m_pMachines || !m_pMachines->GetNetwork())
        return false;
    return m_pMachines->GetNetwork()->SendPacket(m_pPeer, packet, priority, flags, channel);
}

bool CNetMachine::Disconnect(uint32_t reason)
{
    if (m_bConsole || !IsPresent() || !m_pPeer || !m_pMachines || !m_pMachines->GetNetwork())
        return false;
    m_pMachines->GetNetwork()->DisconnectPeer(m_pPeer, reason);
    return true;
}

uint32_t CNetMachine::GetPing() const
{
    // A departed machine has no peer, so it also reports 0.
    if (m_bConsole || !m_pPeer || !m_pMachines || !m_pMachines->GetNetwork())
        return 0;
    return m_pMachines->GetNetwork()->GetLastPing(m_pPeer);
}

bool CNetMachine::Write(Stream* stream) const
{
    CBinaryWriter writer(stream);
    // The game id is cut to one byte: for example, 300 is written as 44. Readers must take the
    // fields in this order.
    return writer.WriteUInt8(GetFlags()) && writer.WriteUInt8(static_cast<uint8_t>(m_Game)) &&
           writer.WriteInt32(m_PlayerId) && writer.WriteString(m_Name.data(), m_Name.size()) &&
           WriteDataMap(stream, m_Data);
}
