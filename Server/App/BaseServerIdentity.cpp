// CBaseServer: the server's name and game mode as scripts change them. A change reaches every peer
// and the server listing at once, and the query answer at its next rebuild.
#include <cstring>

#include "Engine/BinaryWriter.h"
#include "Network/Packet.h"
#include "Network/PacketIds.h"
#include "Server/App/BaseServer.h"

using namespace Tarnwell3D;

namespace
{
// Names travel in fixed 64-byte fields (queries, the listing): a text is cut at its first zero
// byte and to 63 bytes.
constexpr size_t kMaxShortText = 63;

std::string ShortText(const char* pszText, size_t Length)
{
    return std::string(pszText, strnlen(pszText, std::min(Length, kMaxShortText)));
}

void SendTextToEveryone(CPacketRouter& Network, uint32_t MessageId, const std::string& Text)
{
    Packet Message(MessageId);
    CBinaryWriter(&Message).WriteString(Text.data(), Text.size());
    Network.SendEveryonePacket(&Message, PACKETPRIORITY_LOW, PACKETFLAG_RELIABLE, 0);
}
} // namespace

void CBaseServer::SetServerName(const char* pszName, size_t Length)
{
    m_ServerName = ShortText(pszName, Length);
    m_Masterlist.SetName(m_ServerName.data(), m_ServerName.size());
    SendTextToEveryone(m_Network, PACKET_SERVER_NAME, m_ServerName);
}

void CBaseServer::SetGameMode(const char* pszGameMode, size_t Length)
{
    m_GameMode = ShortText(pszGameMode, Length);
    m_Masterlist.SetGameMode(m_GameMode.data(), m_GameMode.size());
    SendTextToEveryone(m_Network, PACKET_GAME_MODE, m_GameMode);
}
