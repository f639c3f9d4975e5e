// CServerPed: health, weapons and vehicle state, and its create and sync records, with the relayed
// blobs bounded so that a client's record cannot grow what others receive.
#include "Server/Elements/Ped.h"

#include "Network/Packet.h"
#include "Network/PacketIds.h"
#include "Server/Elements/RecordIO.h"
#include "Server/Elements/Vehicle.h"
#include "Server/World/GTAServerManager.h"

using namespace Tarnwell3D;

namespace
{
// A stored blob goes out only when its length is one the readers accept.
bool IsSendableBlob(const std::vector<uint8_t>& blob, size_t limit)
{
    // An empty blob or one above the limit counts as not sendable, so the writers send a zero
    // length or no blob instead.
    return !blob.empty() && blob.size() <= limit;
}

// uint16 length, then the bytes when the length is 1..limit.
bool ReadBlob(CBinaryReader& reader, std::vector<uint8_t>& blob, size_t limit)
{
    uint16_t length;
    if (!reader.ReadUInt16(&length))
        return false;
    // A length of 0 or above the limit clears the stored blob and still returns success.
    if (length == 0 || length > limit)
    {
        blob.clear();
        return true;
    }
    // A length beyond the bytes left in the stream fails before any resize, so a short record
    // cannot allocate the claimed size.
    if (length > reader.GetRemaining())
        return false;
    blob.resize(length);
    return reader.Read(blob.data(), length);
}
} // namespace

void CServerPed::SetHeading(float heading)
{
    CServerEntity::SetHeading(heading);
    // Both stored headings take the value, so GetHeading, which returns the second, matches what
    // was set.
    m_Heading[0] = m_Heading[1] = heading;
}

CServerVehicle* CServerPed::GetVehicle() const
{
    // The lookup also passes the vehicle type, and it yields null when there is no manager.
    return GetManager() ? static_cast<CServerVehicle*>(GetManager()->FromId(m_VehicleId, ELEMENT_VEHICLE)) : nullptr;
}

bool CServerPed::CanExistForMachine(CNetMachine* machine)
{
    // While the ped is in a registered vehicle, it exists only for machines that already have that
    // vehicle created.
    if (CServerVehicle* vehicle = GetVehicle())
        return vehicle->IsCreatedFor(machine);
    return CServerPhysical::CanExistForMachine(machine);
}

bool CServerPed::WriteCreatePacket(Stream* stream)
{
    // The ped type is appended after the entity's create fields, and the read mirrors this order.
    return CServerEntity::WriteCreatePacket(stream) && CBinaryWriter(stream).WriteInt32(m_PedType);
}

bool CServerPed::ReadCreatePacket(Stream* stream)
{
    return CServerEntity::ReadCreatePacket(stream) && CBinaryReader(stream).ReadInt32(&m_PedType);
}

bool CServerPed::WriteSyncPacket(Stream* stream)
{
    CNetObject::WriteSyncPacket(stream);
    CBinaryWriter writer(stream);
    // The fixed part, in order: relayed id, position, relayed vector, velocity, two headings,
    // health, vehicle state as one byte, vehicle id, seat, weapon.
    bool written = writer.WriteInt32(m_RelayedId) && writer.WriteVector3D(m_Matrix.GetPosition()) &&
                   writer.WriteVector3D(m_RelayedVector) && writer.WriteVector3D(m_Velocity) &&
                   writer.WriteSingle(m_Heading, 2) && writer.WriteSingle(m_Health) &&
                   writer.WriteUInt8(static_cast<uint8_t>(m_VehicleState)) && writer.WriteInt32(m_VehicleId) &&
                   writer.WriteUInt8(m_Seat) && writer.WriteUInt16(m_Weapon);
    if (!written)
        return false;
    // GTA IV records end with a uint16 length and the game blob, and a blob that is not sendable
    // goes out as length 0 with no bytes.
    if (IsGTAIV())
    {
        const bool sendable = IsSendableBlob(m_GameBlob, kMaxGameBlob);
        const uint16_t length = sendable ? static_cast<uint16_t>(m_GameBlob.size()) : 0;
        return writer.WriteUInt16(length) && (length == 0 || writer.Write(m_GameBlob.data(), length));
    }
    written = writer.WriteUInt16(m_Ammunition) && writer.WriteUInt16(m_ClipAmmunition) &&
              writer.WriteUInt8(m_WeaponState) && writer.WriteSingle(m_Armour) && writer.WriteUInt8(m_PedFlag);
    if (!written)
        return false;
    // In the other games a leading byte tells the reader whether a blob follows: 0 means none, and
    // 1 is followed by a uint16 length and the bytes.
    if (!IsSendableBlob(m_PedBlob, kMaxPedBlob))
        return writer.WriteUInt8(0);
    return writer.WriteUInt8(1) && writer.WriteUInt16(static_cast<uint16_t>(m_PedBlob.size())) &&
           writer.Write(m_PedBlob.data(), m_PedBlob.size());
}

bool CServerPed::ReadSyncPacket(Stream* stream)
{
    CBinaryReader reader(stream);
    CVector3D position;
    uint8_t vehicleState;
    uint8_t seat;
    if (!reader.ReadInt32(&m_RelayedId) || !ReadFiniteVector(reader, position) ||
        !reader.ReadVector3D(&m_RelayedVector) || !ReadFiniteVector(reader, m_Velocity) ||
        !ReadFiniteSingle(reader, m_Heading[0]) || !ReadFiniteSingle(reader, m_Heading[1]) ||
        !reader.ReadSingle(&m_Health) || !reader.ReadUInt8(&vehicleState) || !reader.ReadInt32(&m_VehicleId) ||
        !reader.ReadUInt8(&seat) || !reader.ReadUInt16(&m_Weapon))
        return false;
    // A seat of 9 or more rejects the record; the vehicle state and seat are stored only after
    // this check.
    if (seat >= kSeatCount)
        return false; // no vehicle has such a seat
    m_VehicleState = vehicleState;
    m_Seat = seat;
    // Only the first heading sets the matrix rotation, and the position row is then set from the
    // record.
    m_Matrix.SetHeading(m_Heading[0]); // the record carries no rotation rows
    m_Matrix.SetPosition(position);
    if (IsGTAIV())
    {
        if (!ReadBlob(reader, m_GameBlob, kMaxGameBlob))
            return false;
    }
    else
    {
        uint8_t hasBlob;
        if (!reader.ReadUInt16(&m_Ammunition) || !reader.ReadUInt16(&m_ClipAmmunition) ||
            !reader.ReadUInt8(&m_WeaponState) || !reader.ReadSingle(&m_Armour) || !reader.ReadUInt8(&m_PedFlag) ||
            !reader.ReadUInt8(&hasBlob))
            return false;
        // Any flag value other than 1 means no blob follows, and the stored blob is cleared.
        if (hasBlob != 1)
            m_PedBlob.clear();
        else if (!ReadBlob(reader, m_PedBlob, kMaxPedBlob))
            return false;
    }
    return CNetObject::ReadSyncPacket(stream);
}

void CServerPed::OnSyncRead(CNetMachine*)
{
    // A vehicle the ped names takes it for the seat from the record it just sent.
    if (CServerVehicle* vehicle = GetVehicle())
        vehicle->SetOccupant(m_Seat, this);
}

bool CServerPed::SetVehicleEnteringState(CServerVehicle* vehicle, uint8_t seat, int32_t state)
{
    // The seat is checked before anything is stored or sent.
    if (seat >= kSeatCount)
        return false;
    m_VehicleState = state;
    if (vehicle)
    {
        m_VehicleId = vehicle->GetId();
        m_Seat = seat;
        // Creates any needed vehicles for the syncer before the state packet, so that its client
        // can resolve the vehicle id.
        if (GetSyncer() && GetManager())
            GetManager()->CreateObjectsAsNeeded(GetSyncer(), ELEMENT_VEHICLE); // it must know the vehicle
    }
    else
        m_VehicleId = INVALID_NETWORK_ID;
    Packet packet(PACKET_PED_VEHICLE_STATE);
    CBinaryWriter writer(&packet);
    writer.WriteInt32(GetId());
    writer.WriteInt32(m_VehicleId);
    writer.WriteUInt8(m_Seat);
    writer.WriteUInt8(static_cast<uint8_t>(state));
    SendToCreated(&packet);
    return true;
}

void CServerPed::GiveWeapon(int32_t weapon, int32_t ammunition, bool hold)
{
    if (hold)
    {
        // The casts keep only the low 16 bits; for example ammunition 70000 is stored as 4464,
        // while the packet carries the full int32 values.
        m_Weapon = static_cast<uint16_t>(weapon);
        m_Ammunition = static_cast<uint16_t>(ammunition);
    }
    Packet packet(PACKET_GIVE_WEAPON);
    CBinaryWriter writer(&packet);
    writer.WriteInt32(GetId());
    writer.WriteInt32(weapon);
    writer.WriteInt32(ammunition);
    writer.WriteUInt8(hold ? 1 : 0);
    SendToCreated(&packet);
}

void CServerPed::OnSpawned()
{
    // Without a game server manager nothing is triggered.
    if (CGTAServerManager* manager = GetServerManager())
        manager->TriggerPedSpawn(this);
}
