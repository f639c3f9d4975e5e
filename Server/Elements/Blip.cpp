// CServerBlip: its position (its own, or the entity it is attached to) and its create record.
#include "Server/Elements/Blip.h"

#include "Server/Elements/RecordIO.h"

using namespace Tarnwell3D;

CServerBlip::CServerBlip(CNetObjectMgr* manager) : CNetObject(manager, ELEMENT_BLIP)
{
    SetFlag(NETOBJECT_DISTANCE_STREAMING, true);
}

bool CServerBlip::SetPosition(const CVector3D& position)
{
    m_Position = position;
    return true;
}

bool CServerBlip::GetPosition(CVector3D& position)
{
    position = m_Position;
    return true;
}

// A parent that is an entity overrides the stored position, so an attached blip reports where that
// entity is; any other parent is ignored.
CVector3D CServerBlip::GetShownPosition()
{
    CVector3D position = m_Position;
    if (GetParent() && GetParent()->IsType(ELEMENT_ENTITY))
        GetParent()->GetPosition(position);
    return position;
}

bool CServerBlip::WriteCreatePacket(Stream* stream)
{
    CBinaryWriter writer(stream);
    // Field order must match ReadCreatePacket: base record, position, flags, size, icon-or-colour.
    // The shown position is written, and the reader stores it as the blip's own position.
    return CNetObject::WriteCreatePacket(stream) && writer.WriteVector3D(GetShownPosition()) &&
           writer.WriteUInt8(m_BlipFlags) && writer.WriteUInt8(m_Size) && writer.WriteUInt32(m_IconOrColour);
}

bool CServerBlip::ReadCreatePacket(Stream* stream)
{
    CBinaryReader reader(stream);
    return CNetObject::ReadCreatePacket(stream) && ReadFiniteVector(reader, m_Position) &&
           reader.ReadUInt8(&m_BlipFlags) && reader.ReadUInt8(&m_Size) && reader.ReadUInt32(&m_IconOrColour);
}

bool CServerBlip::WriteSyncPacket(Stream* stream)
{
    // Sync carries the base sync data and then the shown position, so an attached blip's sync
    // follows its entity.
    return CNetObject::WriteSyncPacket(stream) && CBinaryWriter(stream).WriteVector3D(GetShownPosition());
}

bool CServerBlip::ReadSyncPacket(Stream* stream)
{
    CBinaryReader reader(stream);
    return ReadFiniteVector(reader, m_Position) && CNetObject::ReadSyncPacket(stream);
}
