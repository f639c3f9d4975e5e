// CServerEntity: the matrix, model and interior of a placed element, their setters that tell the
// clients, and the parts of the create and sync records every entity shares.
#include "Server/Elements/Entity.h"

#include "Engine/Mathematics/Quaternion.h"
#include "Network/Packet.h"
#include "Network/PacketIds.h"
#include "Server/Elements/RecordIO.h"
#include "Server/World/GTAServerManager.h"

using namespace Tarnwell3D;

// Sets the distance-streaming flag that every entity kind shares, since ped, vehicle, object and
// building all construct through here.
CServerEntity::CServerEntity(CNetObjectMgr* manager, int32_t type) : CNetObject(manager, type)
{
    SetFlag(NETOBJECT_DISTANCE_STREAMING, true);
}

CGTAServerManager* CServerEntity::GetServerManager() const
{
    // The cast yields null when the manager is not a CGTAServerManager or there is no manager.
    return dynamic_cast<CGTAServerManager*>(GetManager());
}

bool CServerEntity::IsGTAIV() const
{
    const CGTAServerManager* manager = GetServerManager();
    // Without a game server manager this is false, so the records take the layout of the games
    // other than GTA IV.
    return manager && manager->IsGTAIV();
}

bool CServerEntity::SetPosition(const CVector3D& position)
{
    // Only the matrix changes and no packet goes out; clients learn the new position from later
    // sync or create records.
    m_Matrix.SetPosition(position);
    return true;
}

bool CServerEntity::GetPosition(CVector3D& position)
{
    position = m_Matrix.GetPosition();
    return true;
}

bool CServerEntity::SetRotation(const CVector3D& rotation)
{
    m_Matrix.SetRotation(rotation);
    return true;
}

bool CServerEntity::GetRotation(CVector3D& rotation)
{
    // The matrix's rotation rows are turned into a quaternion and then into Euler angles, so the
    // result may differ from the angles given to SetRotation and still describe the same rotation.
    rotation = CQuaternion::FromMatrix(m_Matrix).ToEuler();
    return true;
}

void CServerEntity::SetHeading(float heading)
{
    m_Matrix.SetHeading(heading);
}

float CServerEntity::GetHeading()
{
    return m_Matrix.GetHeading();
}

void CServerEntity::SetModelIndex(int32_t model)
{
    m_ModelIndex = model;
    // Payload is the element id, then the model; it goes only to the machines the element has been
    // created for.
    Packet packet(PACKET_ELEMENT_MODEL);
    CBinaryWriter writer(&packet);
    writer.WriteInt32(GetId());
    writer.WriteInt32(model);
    SendToCreated(&packet);
}

void CServerEntity::SetInterior(uint8_t interior)
{
    m_Interior = interior;
    Packet packet(PACKET_ELEMENT_INTERIOR);
    CBinaryWriter writer(&packet);
    writer.WriteInt32(GetId());
    writer.WriteUInt8(interior);
    SendToCreated(&packet);
}

bool CServerEntity::WriteEntityCreate(Stream* stream)
{
    CBinaryWriter writer(stream);
    // The field order here must match ReadEntityCreate exactly; a short stream stops at the first
    // failed read.
    return writer.WriteInt32(m_ModelIndex) && writer.WriteUInt8(m_Interior) && writer.WriteUInt8(m_CreationFlags);
}

bool CServerEntity::ReadEntityCreate(Stream* stream)
{
    CBinaryReader reader(stream);
    return reader.ReadInt32(&m_ModelIndex) && reader.ReadUInt8(&m_Interior) && reader.ReadUInt8(&m_CreationFlags);
}

bool CServerEntity::WriteCreatePacket(Stream* stream)
{
    // The base fields come first and the entity fields follow, the same order ReadCreatePacket
    // uses.
    return CNetObject::WriteCreatePacket(stream) && WriteEntityCreate(stream);
}

bool CServerEntity::ReadCreatePacket(Stream* stream)
{
    return CNetObject::ReadCreatePacket(stream) && ReadEntityCreate(stream);
}

bool CServerEntity::WriteSyncPacket(Stream* stream)
{
    CBinaryWriter writer(stream);
    // After the base sync fields the whole matrix goes out as 16 singles.
    return CNetObject::WriteSyncPacket(stream) && WriteMatrix(writer, m_Matrix);
}

bool CServerEntity::ReadSyncPacket(Stream* stream)
{
    CBinaryReader reader(stream);
    // A matrix holding NaN or infinity fails the read and leaves m_Matrix as it was.
    return ReadFiniteMatrix(reader, m_Matrix) && CNetObject::ReadSyncPacket(stream);
}
