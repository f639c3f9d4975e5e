// CServerMarker: its position and radius and its create record.
#include "Server/Elements/Marker.h"

#include "Server/Elements/RecordIO.h"

using namespace Tarnwell3D;

CServerMarker::CServerMarker(CNetObjectMgr* manager) : CNetObject(manager, ELEMENT_MARKER)
{
    // Markers stream by distance like entities, using the plain position stored here.
    SetFlag(NETOBJECT_DISTANCE_STREAMING, true);
}

bool CServerMarker::SetPosition(const CVector3D& position)
{
    m_Position = position;
    return true;
}

bool CServerMarker::GetPosition(CVector3D& position)
{
    position = m_Position;
    return true;
}

bool CServerMarker::WriteCreatePacket(Stream* stream)
{
    CBinaryWriter writer(stream);
    // Layout after the base fields: position as three singles, then the radius as one single.
    return CNetObject::WriteCreatePacket(stream) && writer.WriteVector3D(m_Position) && writer.WriteSingle(m_Radius);
}

bool CServerMarker::ReadCreatePacket(Stream* stream)
{
    CBinaryReader reader(stream);
    // A non-finite position or radius fails the whole read, and that field keeps its old value.
    return CNetObject::ReadCreatePacket(stream) && ReadFiniteVector(reader, m_Position) &&
           ReadFiniteSingle(reader, m_Radius);
}
