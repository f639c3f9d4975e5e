// CServerTrain: the train flags and the create and sync records that replace the vehicle's while
// the train is on its rails.
#include "Server/Elements/Train.h"

#include "Server/Elements/RecordIO.h"

using namespace Tarnwell3D;

namespace
{
constexpr uint8_t kTrainFlag = 1;
constexpr uint8_t kDerailed = 2;
constexpr uint8_t kHeadlights = 4;
constexpr uint8_t kTaillights = 8;
} // namespace

uint8_t CServerTrain::GetTrainFlags() const
{
    // Packs the four booleans into bits 0..3; for example, derailed with headlights on and
    // taillights off gives 2|4 = 6.
    return (m_bTrainFlag ? kTrainFlag : 0) | (m_bDerailed ? kDerailed : 0) | (m_bHeadlights ? kHeadlights : 0) |
           (m_bTaillights ? kTaillights : 0);
}

bool CServerTrain::WriteCreatePacket(Stream* stream)
{
    CBinaryWriter writer(stream);
    // The flags byte and the track byte follow the full vehicle create record, and the read takes
    // them in the same order.
    return CServerVehicle::WriteCreatePacket(stream) && writer.WriteUInt8(GetTrainFlags()) &&
           writer.WriteUInt8(m_Track);
}

bool CServerTrain::ReadCreatePacket(Stream* stream)
{
    CBinaryReader reader(stream);
    uint8_t flags;
    if (!CServerVehicle::ReadCreatePacket(stream) || !reader.ReadUInt8(&flags) || !reader.ReadUInt8(&m_Track))
        return false;
    // Each flag bit is decoded separately, so bits above 8 in the byte are ignored.
    m_bTrainFlag = (flags & kTrainFlag) != 0;
    m_bDerailed = (flags & kDerailed) != 0;
    m_bHeadlights = (flags & kHeadlights) != 0;
    m_bTaillights = (flags & kTaillights) != 0;
    return true;
}

bool CServerTrain::WriteSyncPacket(Stream* stream)
{
    CBinaryWriter writer(stream);
    // The flags byte leads the record, so the reader knows which of the two layouts follows.
    if (!writer.WriteUInt8(GetTrainFlags()))
        return false;
    // A derailed train sends the full vehicle sync record, with matrix, velocities and vehicle
    // fields, after the flags.
    if (m_bDerailed)
        return CServerVehicle::WriteSyncPacket(stream);
    CNetObject::WriteSyncPacket(stream);
    // On the rails, only the base sync fields, the track position and the speed follow the flags.
    return writer.WriteSingle(m_TrackPosition) && writer.WriteSingle(m_Speed);
}

bool CServerTrain::ReadSyncPacket(Stream* stream)
{
    CBinaryReader reader(stream);
    uint8_t flags;
    if (!reader.ReadUInt8(&flags))
        return false;
    // Only the derailed bit is taken from a client, and it selects the layout read next.
    m_bDerailed = (flags & kDerailed) != 0; // the lights and the train flag stay the server's
    if (m_bDerailed)
        return CServerVehicle::ReadSyncPacket(stream);
    // A non-finite track position or speed rejects the record.
    return ReadFiniteSingle(reader, m_TrackPosition) && ReadFiniteSingle(reader, m_Speed) &&
           CNetObject::ReadSyncPacket(stream);
}
