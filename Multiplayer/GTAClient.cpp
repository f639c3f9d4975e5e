// The game's client machine: file checks, camera interior and the GTA IV session messages.
#include "Multiplayer/GTAClient.h"

#include <cstring>

#include "Engine/BinaryWriter.h"
#include "Network/Packet.h"
#include "Network/PacketIds.h"

using Tarnwell3D::CBinaryWriter;

// Data may be null only when length is 0, and a length of 0 still marks the session info as
// present but empty.
bool CGTAClient::SetSessionInfo(const uint8_t* data, size_t length)
{
    if (length > kMaxSessionInfo || (length && !data))
        return false;
    if (length)
        memcpy(m_SessionInfo, data, length);
    m_SessionInfoLength = length;
    m_bHasSessionInfo = true;
    return true;
}

// Only the flag and length are reset; the bytes already in the buffer stay.
void CGTAClient::ClearSessionInfo()
{
    m_bHasSessionInfo = false;
    m_SessionInfoLength = 0;
}

bool CGTAClient::QuickMatch(int32_t gameMode, int32_t episode)
{
    m_SessionGameMode = gameMode;
    m_SessionEpisode = episode;
    return SendSession(PACKET_IV_QUICK_MATCH, 0, false);
}

bool CGTAClient::HostSession(int32_t gameMode, int32_t episode)
{
    m_SessionGameMode = gameMode;
    m_SessionEpisode = episode;
    return SendSession(PACKET_IV_HOST_SESSION, 0, false);
}

// The joiner takes the host's game mode and episode, so both send the same values; a null or
// absent host returns false without sending anything.
bool CGTAClient::JoinSession(const CGTAClient* host)
{
    if (!host || !host->IsPresent())
        return false;
    m_SessionGameMode = host->m_SessionGameMode;
    m_SessionEpisode = host->m_SessionEpisode;
    return SendSession(PACKET_IV_JOIN_SESSION, host->GetIndex(), true);
}

// The payload is game mode then episode, with the host's index after them only for a join; the
// writes are not checked, so the result is SendPacket's.
bool CGTAClient::SendSession(uint32_t id, int32_t hostIndex, bool withHost)
{
    Packet packet(id);
    CBinaryWriter writer(&packet);
    writer.WriteInt32(m_SessionGameMode);
    writer.WriteInt32(m_SessionEpisode);
    if (withHost)
        writer.WriteInt32(hostIndex);
    return SendPacket(&packet, PACKETPRIORITY_LOW, PACKETFLAG_RELIABLE, 0);
}
