// CServerPlayer: the extra state its sync record relays, and a position change that is sent to
// the clients because the player's own client owns it.
#include "Server/Elements/Player.h"

#include "Engine/BinaryReader.h"
#include "Engine/BinaryWriter.h"
#include "Network/Packet.h"
#include "Network/PacketIds.h"
#include "Server/Elements/Vehicle.h"

using namespace Tarnwell3D;

bool CServerPlayer::SetPosition(const CVector3D& position)
{
    CServerPed::SetPosition(position);
    Packet packet(PACKET_PLAYER_POSITION); // the player's own client owns its position
    CBinaryWriter writer(&packet);
    writer.WriteInt32(GetId());
    writer.WriteVector3D(position);
    SendToCreated(&packet);
    return true;
}

bool CServerPlayer::WriteSyncPacket(Stream* stream)
{
    if (!CServerPed::WriteSyncPacket(stream))
        return false;
    if (IsGTAIV())
        return true;
    CBinaryWriter writer(stream);
    return writer.WriteUInt16(m_RelayedWord) && writer.Write(m_RelayedBytes, kRelayedBytes) &&
           writer.WriteSingle(m_RelayedFloat) && writer.WriteUInt8(m_bRelayedFlag ? 1 : 0) &&
           writer.WriteUInt16(m_RelayedTail);
}

bool CServerPlayer::ReadSyncPacket(Stream* stream)
{
    if (!CServerPed::ReadSyncPacket(stream))
        return false;
    if (IsGTAIV())
        return true;
    CBinaryReader reader(stream);
    uint8_t flag;
    if (!reader.ReadUInt16(&m_RelayedWord) || !reader.Read(m_RelayedBytes, kRelayedBytes) ||
        !reader.ReadSingle(&m_RelayedFloat) || !reader.ReadUInt8(&flag) || !reader.ReadUInt16(&m_RelayedTail))
        return false;
    m_bRelayedFlag = flag != 0;
    return true;
}

void CServerPlayer::OnSyncRead(CNetMachine* sender)
{
    CServerPed::OnSyncRead(sender);
    CServerVehicle* vehicle = GetVehicle();
    if (vehicle && m_VehicleState == VEHICLE_STATE_IN_VEHICLE && m_Seat == 0 &&
        !vehicle->HasFlag(NETOBJECT_FORCED_SYNCER))
        vehicle->SetSyncer(GetSyncer(), false); // the driver's client simulates the vehicle
}
