// CServerPickup: its position and its create record.
#include "Server/Elements/Pickup.h"

#include "Server/Elements/RecordIO.h"

using namespace Tarnwell3D;

CServerPickup::CServerPickup(CNetObjectMgr* manager) : CNetObject(manager, ELEMENT_PICKUP)
{
    // Pickups stream by distance, using the plain position stored here.
    SetFlag(NETOBJECT_DISTANCE_STREAMING, true);
}

bool CServerPickup::SetPosition(const CVector3D& position)
{
    m_Position = position;
    return true;
}

bool CServerPickup::GetPosition(CVector3D& position)
{
    position = m_Position;
    return true;
}

bool CServerPickup::WriteCreatePacket(Stream* stream)
{
    CBinaryWriter writer(stream);
    // Layout after the base fields: position, model as int32, pickup type as one byte, value as
    // uint32.
    return CNetObject::WriteCreatePacket(stream) && writer.WriteVector3D(m_Position) && writer.WriteInt32(m_Model) &&
           writer.WriteUInt8(m_PickupType) && writer.WriteUInt32(m_Value);
}

bool CServerPickup::ReadCreatePacket(Stream* stream)
{
    CBinaryReader reader(stream);
    // A non-finite position fails the read. The model, type and value are taken as they come, so a
    // short stream can leave earlier fields already stored.
    return CNetObject::ReadCreatePacket(stream) && ReadFiniteVector(reader, m_Position) && reader.ReadInt32(&m_Model) &&
           reader.ReadUInt8(&m_PickupType) && reader.ReadUInt32(&m_Value);
}
