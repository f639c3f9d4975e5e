// CServerPhysical: the velocities that follow the matrix in a moving entity's sync record.
#include "Server/Elements/Physical.h"

#include "Server/Elements/RecordIO.h"

using namespace Tarnwell3D;

bool CServerPhysical::WriteSyncPacket(Stream* stream)
{
    CBinaryWriter writer(stream);
    return CServerEntity::WriteSyncPacket(stream) && writer.WriteVector3D(m_Velocity) &&
           writer.WriteVector3D(m_TurnVelocity);
}

bool CServerPhysical::ReadSyncPacket(Stream* stream)
{
    CBinaryReader reader(stream);
    return CServerEntity::ReadSyncPacket(stream) && ReadFiniteVector(reader, m_Velocity) &&
           ReadFiniteVector(reader, m_TurnVelocity);
}
